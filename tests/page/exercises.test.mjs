// SPDX-License-Identifier: MIT
// The page's exercises: Check plays an exercise's events to the program the page runs and says
// "passed" or the first difference, in the desktop's words: for every exercise of the catalogue,
// what the desktop's checker (glut-events-exercise-check, built beside the page) says of the
// program as it is, an earlier exercise that does not pass named as there. With the compile
// service, on a scratch copy of the checkout, it checks the edited files: the reference
// solutions edited in, in the catalogue's order, each pass, and at the end all pass together,
// with a config.h of other dots; which pass is kept across a reload. On a static host, it
// checks the page's own program where the browser cannot compile it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { buildDirectory, loadCore } from '../../browser/build.mjs';
import { Session, launchBrowser, startServer } from '../../browser/chromium.mjs';
import { editorTexts, scratchCopy, startEditServer } from '../../browser/editing.mjs';
import { patch, patched } from './patches.mjs';

const top = new URL('../..', import.meta.url).pathname;
const exercise = (name, file) => readFileSync(join(top, 'exercises', name, file), 'utf8');

// The desktop's build, beside the page's in the default build.
const desktopBuild = process.env.GLUT_EVENTS_DESKTOP_BUILD ?? join(buildDirectory, '..');

// A verdict without the line that says where the picture that differs is: on the desktop a
// file, on the page under the check.
const withoutPlace = (verdict) => verdict.split('\n')
  .filter((line) => !line.startsWith('The picture is ')).join('\n');

// What the desktop's checker says of the program as it is, on a private X server.
function desktopVerdict(name) {
  const checker = join(desktopBuild, 'glut-events-exercise-check');
  const run = spawnSync(checker, [join(top, 'exercises'), name],
    { encoding: 'utf8', timeout: 120000 });
  if (run.error?.code === 'ENOENT') {
    throw new Error(`no ${checker}: build the desktop beside the page (cmake --preset ` +
      'default && cmake --build --preset default), or set GLUT_EVENTS_DESKTOP_BUILD');
  }
  assert.equal(run.status, 1, `the desktop's checker on ${name}: ${run.stderr}${run.stdout}`);
  assert.match(run.stdout, /^not yet: /);
  return withoutPlace(run.stdout.replace(/\n$/, ''));
}

let chromium, plain, service, listed;
before(async () => {
  const core = await loadCore();
  listed = JSON.parse(core.catalogue(exercise('.', 'catalogue.txt')));
  assert.ok(Array.isArray(listed) && listed.length > 0, JSON.stringify(listed));
  [chromium, plain, service] = await Promise.all([launchBrowser(), startServer(),
    startEditServer(scratchCopy('web-exercise-tests'))]);
});
after(async () => {
  await chromium?.close();
  plain?.stop();
  service?.stop();
});

// Picks the exercise, presses Check and resolves to what the page then says. On a static
// host Check loads the page anew, whose count of checks starts again.
async function check(page, name, { reloads = false } = {}) {
  await page.waitForSelector('#exercise-list button');
  await page.evaluate((wanted) => Array.from(document.querySelectorAll('#exercise-list button'))
    .find((button) => button.textContent === wanted).click(), name);
  await page.waitForFunction((wanted) => !document.getElementById('check').disabled &&
    document.querySelector('#exercise-task h3')?.textContent.startsWith(wanted + ':'),
  { timeout: 10000 }, name);
  const checks = reloads ? 0
    : await page.$eval('#exercise-result', (view) => Number(view.dataset.checks ?? 0));
  await Promise.all([reloads && page.waitForNavigation(), page.click('#check')]);
  await page.waitForFunction((n) =>
    Number(document.getElementById('exercise-result')?.dataset.checks ?? 0) > n,
  { timeout: 180000 }, checks);
  return page.$eval('#exercise-result', (view) => view.textContent);
}

// Which exercises the list marks as passed, and what it says of the next.
const marked = (page) => page.evaluate(() => ({
  passed: Array.from(document.querySelectorAll('#exercise-list button'))
    .filter((button) => button.dataset.outcome === 'passed').map((button) => button.textContent),
  next: document.getElementById('exercise-next').textContent,
}));

test('Check passes each reference solution, edited in and run in order, and the earlier ones ' +
  'with it; keeps which pass across a reload; probes with the edited settings; and says of ' +
  'the program as it is what the desktop says', { timeout: 900000 }, async () => {
  const session = await Session.open(chromium.browser, service.url);
  const { page } = session;
  await page.waitForFunction(() => document.querySelectorAll('#source .cm-editor').length > 0,
    { timeout: 10000 });
  const asItIs = await editorTexts(page);
  const edit = (texts) => page.evaluate((given) => {
    for (const file of files) {
      file.editor.setText(given[file.name]);
    }
  }, texts);
  let texts = asItIs;
  const names = listed.map(({ name }) => name);
  for (const name of names) {
    texts = patched(texts, patch(name, 'solution.patch'));
    await edit(texts);
    assert.equal(await check(page, name), 'passed', name);
    assert.deepEqual(await marked(page), {
      passed: names.slice(0, names.indexOf(name) + 1),
      next: name === names.at(-1) ? 'Every exercise passes, all of them together.'
        : `Next: ${names[names.indexOf(name) + 1]}. Each builds on those above it.`,
    });
  }
  // All of them together, on the program with every solution.
  for (const name of names.slice(0, -1)) {
    assert.equal(await check(page, name), 'passed', `${name} with every solution`);
  }
  const kept = await marked(page);
  // The edits are not saved: leaving the page asks first.
  page.once('dialog', (dialog) => dialog.accept());
  await page.reload();
  await page.waitForSelector('#exercise-list button');
  assert.deepEqual(await marked(page), kept);
  assert.equal(kept.passed.length, names.length);

  // Other dots in config.h: the check probes the pictures with the settings of the build it
  // checks, not the page's.
  await page.waitForFunction(() => document.querySelectorAll('#source .cm-editor').length > 0,
    { timeout: 10000 });
  const config = texts['config.h'];
  const others = config.replace(/DOT_SIZE = [0-9.]+f;/, 'DOT_SIZE = 9.0f;')
    .replace(/DOT_COLOUR\[3\] = \{[^}]*\};/, 'DOT_COLOUR[3] = {0.0f, 0.0f, 1.0f};');
  assert.notEqual(others, config);
  await edit({ ...texts, 'config.h': others });
  assert.equal(await check(page, 'undo'), 'passed', 'undo with dots of 9 blue pixels');

  // The edited files as they are: the edit build's trace and pictures, held as the page's own.
  // The last exercise fails, and names the first.
  const { name } = listed.at(-1);
  await edit(asItIs);
  const said = await check(page, name);
  assert.equal(withoutPlace(said), desktopVerdict(name));
  assert.match(said, new RegExp(`^not yet: ${name} builds on ${names[0]}, which does not pass`));
  assert.equal((await marked(page)).next, `Next: ${names[0]}. Each builds on those above it.`);
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('where the browser cannot compile, the exercises and their tasks show, with how to check ' +
  'edits, and Check says of the page\'s own program what the desktop says', { timeout: 600000 },
async () => {
  // Too little memory for the page's compiler (tests/page/compile.test.mjs checks its own Check).
  const session = await Session.open({
    newPage: async () => {
      const page = await chromium.browser.newPage();
      await page.evaluateOnNewDocument(() =>
        Object.defineProperty(Navigator.prototype, 'deviceMemory', { get: () => 0.5 }));
      return page;
    },
  }, plain.url);
  const { page } = session;
  await page.waitForSelector('#exercise-list button');
  // The catalogue's order, each with its summary.
  assert.deepEqual(await page.$$eval('#exercise-list button', (all) =>
    all.map((b) => ({ name: b.textContent, summary: b.title }))), listed);
  for (const { name } of listed) {
    const said = await check(page, name, { reloads: true });
    const task = exercise(name, 'task.md');
    const shown = await page.$eval('#exercise-task .task', (view) => Array.from(view.children,
      (part) => part.textContent));
    // The task as text: its title, then each paragraph on one line.
    assert.deepEqual(shown, task.trim().split(/\n\s*\n/).map((part, i) =>
      (i === 0 ? part.replace(/^# /, '') : part.replace(/\s*\n\s*/g, ' ')).replace(/`/g, '')));
    const help = await page.$eval('#exercise-help', (view) => view.textContent);
    assert.equal(help.split('\n').length, 1);
    assert.match(help, new RegExp(`on a desktop: tools/exercise check ${name}$`));
    assert.equal(withoutPlace(said), desktopVerdict(name), name);
    // A picture that differs is shown under the check.
    const pictured = await page.$eval('#exercise-picture', (view) => !view.hidden);
    assert.equal(pictured, /\nThe picture is shown below\.\n/.test(said), said);
  }
  // Nothing of the page's own program passes; the first is the one to take.
  assert.deepEqual(await marked(page),
    { passed: [], next: `Next: ${listed[0].name}. Each builds on those above it.` });
  assert.deepEqual(session.errors, []);
  await page.close();
});

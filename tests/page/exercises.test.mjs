// SPDX-License-Identifier: MIT
// The page's exercises: Check plays an exercise's events to the program the page runs and says
// "passed" or the first difference, in the desktop's words (tools/exercise check). With the
// compile service, on a scratch copy of the checkout, it checks the edited files; in a browser
// that cannot compile them, the page's own program.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { Session, launchBrowser, startServer } from '../../browser/chromium.mjs';
import { editorTexts, scratchCopy, startEditServer } from '../../browser/editing.mjs';

const top = new URL('../..', import.meta.url).pathname;
const exercise = (name, file) => readFileSync(join(top, 'exercises', name, file), 'utf8');

// What Check says of the program as it is (the desktop's checker says the same).
const cases = [
  ['release', 'not yet: after `click 40 250`, expected `released 40 250`, but the program ' +
    'wrote nothing more before `click 100 60`'],
  ['clear-key', 'not yet: after `type c`, expected `display() called...`, but the program ' +
    'wrote nothing more before `shot cleared.png`'],
];

// The files' texts with a unified diff of them applied.
function patched(texts, diff) {
  const result = { ...texts };
  for (const part of diff.split(/^--- /m).slice(1)) {
    const name = /^\+\+\+ b\/src\/(\S+)/m.exec(part)[1];
    for (const hunk of part.split(/^@@.*@@\n/m).slice(1)) {
      const body = hunk.replace(/\n$/, '').split('\n');
      const old = body.filter((line) => !line.startsWith('+')).map((line) => line.slice(1));
      const now = body.filter((line) => !line.startsWith('-')).map((line) => line.slice(1));
      assert.ok(result[name].includes(old.join('\n')), `the patch does not apply to ${name}`);
      result[name] = result[name].replace(old.join('\n'), now.join('\n'));
    }
  }
  return result;
}

let chromium, plain, service;
before(async () => {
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

test('Check passes the reference solution, edited in and run, and names the first difference ' +
  'in the program as it is', { timeout: 600000 }, async () => {
  const session = await Session.open(chromium.browser, service.url);
  const { page } = session;
  await page.waitForFunction(() => document.querySelectorAll('#source .cm-editor').length > 0,
    { timeout: 10000 });
  const asItIs = await editorTexts(page);
  for (const [name, difference] of cases) {
    const solved = patched(asItIs, exercise(name, 'solution.patch'));
    for (const [texts, said] of [[solved, 'passed'], [asItIs, difference]]) {
      await page.evaluate((given) => {
        for (const file of files) {
          file.editor.setText(given[file.name]);
        }
      }, texts);
      const hint = exercise(name, 'task.md').split('\n').find((line) => line.startsWith('Hint: '));
      assert.equal(await check(page, name), said === 'passed' ? said : `${said}\n${hint}`);
    }
  }
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('where the browser cannot compile, the exercises and their tasks show, with how to check ' +
  'edits, and Check checks the page\'s own program', { timeout: 120000 }, async () => {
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
  const order = readFileSync(join(top, 'tools/exercise'), 'utf8').match(/^names="(.*)"$/m)[1];
  assert.deepEqual(await page.$$eval('#exercise-list button', (all) => all.map((b) => b.textContent)),
    order.split(' '));
  for (const [name, difference] of cases) {
    const said = await check(page, name, { reloads: true });
    const task = exercise(name, 'task.md');
    const shown = await page.$eval('#exercise-task .task', (view) => Array.from(view.children,
      (part) => part.textContent));
    // The task as text: its title, then each paragraph on one line, the hint last.
    assert.deepEqual(shown, task.trim().split(/\n\s*\n/).map((part, i) =>
      (i === 0 ? part.replace(/^# /, '') : part.replace(/\s*\n\s*/g, ' ')).replace(/`/g, '')));
    const help = await page.$eval('#exercise-help', (view) => view.textContent);
    assert.equal(help.split('\n').length, 1);
    assert.match(help, new RegExp(`on a desktop: tools/exercise check ${name}$`));
    assert.equal(said.split('\n')[0], difference);
  }
  assert.deepEqual(session.errors, []);
  await page.close();
});

// SPDX-License-Identifier: MIT
// The page's site (the web build installed, as it is published) on a plain static server
// (python3's), compiling the edited files in the browser: a config.h edit and a .cpp edit run,
// with the calls view of the learner's own registration; a compiler error at its line, and a
// call the host lacks, named, with the old program going on; an exercise's Check; edits kept
// across a reload until Reset; Download; and a browser without what the compiler needs, told
// so, with the files to read. Each test has a browser context of its own: its own storage.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { Session, launchBrowser, redraw, startPlainServer, withCalls } from '../../browser/chromium.mjs';
import { buildDirectory, scratchDirectory, settings } from '../../browser/build.mjs';
import { editLine, editorLine, editorTexts, runEdited } from '../../browser/editing.mjs';
import { fiveClicks } from './cases.mjs';
import { patch, patched } from './patches.mjs';

const top = new URL('../..', import.meta.url).pathname;
const source = (name) => readFileSync(join(top, 'src', name), 'utf8');

let site, server, chromium;
before(async () => {
  site = scratchDirectory('site-');
  execFileSync('cmake', ['--install', buildDirectory, '--prefix', site], { stdio: 'ignore' });
  [server, chromium] = await Promise.all([startPlainServer(site), launchBrowser()]);
});
after(async () => {
  await chromium?.close();
  server?.stop();
  if (site) {
    rmSync(site, { recursive: true, force: true });
  }
});

// A fresh page in a context of its own, its files in their editors.
async function open({ beforeLoad } = {}) {
  const context = await chromium.browser.createBrowserContext();
  const session = await Session.open({
    newPage: async () => {
      const page = await context.newPage();
      if (beforeLoad) {
        await page.evaluateOnNewDocument(beforeLoad);
      }
      return page;
    },
  }, server.url);
  await session.page.waitForFunction(() => document.querySelectorAll('#source .cm-editor').length > 0,
    { timeout: 10000 });
  session.close = () => context.close();
  session.context = context;
  return session;
}

// Sets the files' texts as the editors would have them typed, the focus in the last one.
function setTexts(page, texts) {
  return page.evaluate((given) => {
    for (const file of files) {
      if (given[file.name] !== undefined) {
        file.editor.setText(given[file.name]);
        file.editor.view.focus();
      }
    }
  }, texts);
}

// A click on the window, scrolled into view; what the press wrote before its redraw.
async function click(session, x, y) {
  await session.page.evaluate(() => window.scrollTo(0, 0));
  const down = await session.button('down', 'left', x, y);
  await session.button('up', 'left');
  return down;
}

const stored = (x, y) => `${x} ${y} -> ${x} ${settings.windowHeight - y}`;

test('MAX_POINTS edited to 6 and run: six clicks make six points, and the page says 6',
  { timeout: 120000 }, async () => {
    const session = await open();
    const { page } = session;
    assert.notEqual(settings.maxPoints, 6);
    await setTexts(page, { 'config.h': source('config.h')
      .replace(/MAX_POINTS = \d+;/, 'MAX_POINTS = 6;') });
    const from = (await session.lines()).length;
    const outcome = await runEdited(page);
    assert.equal(outcome.outcome, 'started', outcome.text);
    assert.match(outcome.text, /^Compiled in \d+\.\d s and started\.$/);
    assert.deepEqual(await session.linesUntil(redraw, from), ['reshape() called...']);
    const points = [...fiveClicks, [200, 110]];
    for (const [x, y] of points) {
      assert.deepEqual(await click(session, x, y), [stored(x, y)]);
    }
    // The seventh is past the limit: it writes nothing.
    assert.deepEqual(await click(session, 220, 130), []);
    await session.expectScene(points.map(([x, y]) => ({ x, y: settings.windowHeight - y })));
    assert.deepEqual(await page.$$eval('[data-setting="maxPoints"]', (texts) =>
      texts.map((text) => text.textContent)), ['6', '6']);
    assert.deepEqual(session.errors, []);
    await session.close();
  });

test('a .cpp edit\'s new line comes on a click, and the calls view shows the learner\'s own ' +
  'registration', { timeout: 120000 }, async () => {
    const session = await open();
    const { page } = session;
    // Typed, as a learner does: mouse.cpp's arrow becomes "=>".
    await editLine(page, 'mouse.cpp', 'std::cout << x << " " << y << " -> ";',
      { back: 3, erase: 2, type: '=>' });
    const main = source('main.cpp');
    await setTexts(page, {
      'main.cpp': main.replace('#include "scene.h"\n', '#include "scene.h"\n\n#include <iostream>\n\n' +
        'void moved(int x, int y)\n{\n    std::cout << "moved to " << x << " " << y << std::endl;\n}\n')
        .replace('    glutMainLoop();', '    glutPassiveMotionFunc(moved);\n    glutMainLoop();'),
    });
    const outcome = await runEdited(page);
    assert.equal(outcome.outcome, 'started', outcome.text);
    await session.waitForLines(1);
    const [x, y] = fiveClicks[0];
    const from = (await session.lines(withCalls)).length;
    assert.deepEqual(await click(session, x, y), [`${x} ${y} => ${x} ${settings.windowHeight - y}`]);
    // A move writes the learner's line, after its call line.
    const moves = () => session.lines().then((all) => all.filter((line) => line.startsWith('moved to ')));
    const before = (await moves()).length;
    await session.move(20, 30);
    await page.waitForFunction((n) => Array.from(document.querySelectorAll('#console > .out'))
      .filter((line) => line.textContent.startsWith('moved to ')).length > n, { timeout: 10000 }, before);
    const shown = (await session.lines(withCalls)).slice(from);
    // Each call before what it wrote: the press, then its line.
    const press = shown.indexOf(`mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, ${x}, ${y})`);
    assert.equal(shown[press + 1], `${x} ${y} => ${x} ${settings.windowHeight - y}`);
    const moved = shown.flatMap((line, i) => line.startsWith('moved to ') ? [[shown[i - 1], line]] : []);
    assert.ok(moved.length > 0);
    for (const [call, line] of moved) {
      assert.equal(call, `passiveMotion(${line.slice('moved to '.length).replace(' ', ', ')})`);
    }
    assert.deepEqual(session.errors, []);
    await session.close();
  });

test('a syntax error shows at its line, and the program that was running goes on',
  { timeout: 120000 }, async () => {
    const session = await open();
    const { page } = session;
    await setTexts(page, { 'mouse.cpp': source('mouse.cpp').replace('pointCount = 0;', 'pointCount = 0') });
    const line = source('mouse.cpp').split('\n').findIndex((text) => text.includes('pointCount = 0;')) + 1;
    const outcome = await runEdited(page);
    assert.equal(outcome.outcome, 'failed', outcome.text);
    assert.match(outcome.text, new RegExp(`src/mouse\\.cpp, line ${line}: expected ';'.*The ` +
      'program that was running goes on\\.$'));
    await editorLine(page, 'mouse.cpp', 'pointCount = 0');
    const shown = await page.$$eval('[data-file="mouse.cpp"] .cm-build-error', (all) =>
      all.map((message) => [message.dataset.line, message.textContent]));
    assert.equal(shown.length, 1, JSON.stringify(shown));
    assert.equal(shown[0][0], String(line));
    assert.match(shown[0][1], /expected ';'/);
    // The page's own program still answers, and nothing was started.
    assert.deepEqual(await click(session, ...fiveClicks[0]), [stored(...fiveClicks[0])]);
    assert.equal(await page.$$eval('#console > .mark', (marks) => marks.length), 0);
    assert.deepEqual(session.errors, []);
    await session.close();
  });

test('a call the page\'s toolkit lacks is named before the program starts, and the old one goes on',
  { timeout: 120000 }, async () => {
    const session = await open();
    const { page } = session;
    await setTexts(page, { 'mouse.cpp': source('mouse.cpp')
      .replace('    glutPostRedisplay();', '    glutSolidTeapot(1.0);\n    glutPostRedisplay();') });
    const outcome = await runEdited(page);
    assert.equal(outcome.outcome, 'failed', outcome.text);
    assert.match(outcome.text, /: the program uses glutSolidTeapot, which the page's programs do not have/);
    assert.deepEqual(await click(session, ...fiveClicks[0]), [stored(...fiveClicks[0])]);
    assert.equal(await page.$$eval('#console > .mark', (marks) => marks.length), 0);
    assert.deepEqual(session.errors, []);
    await session.close();
  });

test('an exercise\'s Check, compiled in the browser, passes a right solution and fails a wrong one',
  { timeout: 180000 }, async () => {
    const session = await open();
    const { page } = session;
    const asItIs = await editorTexts(page);
    const name = 'release';
    await page.evaluate((wanted) => Array.from(document.querySelectorAll('#exercise-list button'))
      .find((button) => button.textContent === wanted).click(), name);
    for (const [file, said] of [['solution.patch', /^passed$/], ['wrong.patch', /^not yet: /]]) {
      await setTexts(page, patched(asItIs, patch(name, file)));
      await page.waitForFunction(() => !document.getElementById('check').disabled, { timeout: 10000 });
      const checks = await page.$eval('#exercise-result', (view) => Number(view.dataset.checks ?? 0));
      await page.click('#check');
      await page.waitForFunction((n) => Number(document.getElementById('exercise-result')
        .dataset.checks ?? 0) > n, { timeout: 120000 }, checks);
      assert.match(await page.$eval('#exercise-result', (view) => view.textContent), said);
    }
    assert.match(await page.$eval('#exercise-help', (view) => view.textContent), /edited files/);
    assert.deepEqual(session.errors, []);
    await session.close();
  });

test('edits survive a reload, each file\'s, until Reset brings back the files as built',
  { timeout: 60000 }, async () => {
    const session = await open();
    const { page } = session;
    const built = await editorTexts(page);
    await editLine(page, 'keyboard.cpp', 'escape pressed', { type: ' // kept' });
    await editLine(page, 'config.h', '#pragma once', { type: '\n// kept too' });
    const edited = await editorTexts(page);
    await page.reload();
    await page.waitForFunction(() => globalThis.files?.length > 0, { timeout: 10000 });
    assert.deepEqual(await editorTexts(page), edited);
    assert.deepEqual(await page.$$eval('#files button.edited', (all) => all.map((b) => b.textContent)),
      ['keyboard.cpp', 'config.h']);
    await page.click('#reset');
    await page.waitForFunction(() => document.getElementById('build').dataset.outcome === 'reset',
      { timeout: 10000 });
    assert.deepEqual(await editorTexts(page), built);
    await page.reload();
    await page.waitForFunction(() => globalThis.files?.length > 0, { timeout: 10000 });
    assert.deepEqual(await editorTexts(page), built);
    assert.equal(await page.$$eval('#files button.edited', (all) => all.length), 0);
    await session.close();
  });

test('Download gives the files as the editors have them, in a zip for src/', { timeout: 60000 },
  async () => {
    const session = await open();
    const { page } = session;
    await editLine(page, 'render.cpp', 'display() called...', { type: ' // downloaded' });
    const texts = await editorTexts(page);
    const into = scratchDirectory('download-');
    try {
      const cdp = await chromium.browser.target().createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: into,
        browserContextId: session.context.id, eventsEnabled: true });
      const done = new Promise((resolve) => cdp.on('Browser.downloadProgress', (event) => {
        if (event.state === 'completed') {
          resolve();
        }
      }));
      await page.click('#download');
      await done;
      assert.deepEqual(readdirSync(into), ['src.zip']);
      const unpacked = join(into, 'src');
      mkdirSync(unpacked);
      // Python's unzip (python3 is there with emscripten).
      execFileSync('python3', ['-m', 'zipfile', '-e', join(into, 'src.zip'), unpacked]);
      assert.deepEqual(Object.fromEntries(readdirSync(unpacked).sort().map((name) =>
        [name, readFileSync(join(unpacked, name), 'utf8')])),
      Object.fromEntries(Object.keys(texts).sort().map((name) => [name, texts[name]])));
    } finally {
      rmSync(into, { recursive: true, force: true });
    }
    await session.close();
  });

test('a browser without the memory the compiler needs is told so, and the files stay to read',
  { timeout: 60000 }, async () => {
    const session = await open({
      beforeLoad: () => Object.defineProperty(Navigator.prototype, 'deviceMemory', { get: () => 0.5 }),
    });
    const { page } = session;
    assert.equal(await page.$eval('#edit', (controls) => controls.hidden), true);
    assert.match(await page.$eval('#edit-help', (help) => help.textContent),
      /^This browser cannot compile the files here: this device has 0\.5 GB of memory, and the page's compiler takes about 1 GB of it while it compiles\. They are shown to read/);
    // Highlighted: the C++ keywords are marked apart from the text around them.
    assert.ok(await page.$eval('[data-file="mouse.cpp"] .cm-content', (content) =>
      Array.from(content.querySelectorAll('span')).some((span) => span.textContent === 'void' &&
        getComputedStyle(span).color !== getComputedStyle(content).color)));
    // Typed keys change nothing, and Ctrl+Enter runs nothing.
    const before = await editorTexts(page);
    const box = await (await editorLine(page, 'mouse.cpp', 'pointCount = 0;')).boundingBox();
    await page.mouse.click(box.x + box.width - 2, box.y + box.height / 2);
    await page.keyboard.press('Backspace');
    await page.keyboard.type('typed');
    await page.keyboard.down('Control');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Control');
    assert.deepEqual(await editorTexts(page), before);
    assert.equal(await page.$eval('#build', (view) => view.textContent), '');
    // The program runs all the same.
    assert.deepEqual(await click(session, ...fiveClicks[0]), [stored(...fiveClicks[0])]);
    assert.deepEqual(session.errors, []);
    await session.close();
  });

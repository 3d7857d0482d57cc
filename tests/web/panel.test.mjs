// SPDX-License-Identifier: MIT
// The lesson beside the window: the output panel with its calls switch, Copy and Clear, its
// scrolling, and the program's source with the callback that ran last lit.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { callLine, pagesForTests, redraw, trace, withCalls } from './browser.mjs';

const open = pagesForTests();
const src = new URL('../../src/', import.meta.url);

// The panel's lines as a reader sees them: those not hidden.
async function shownLines(page) {
  return page.$$eval('#console > *', (lines) => lines
    .filter((line) => getComputedStyle(line).display !== 'none')
    .map((line) => line.textContent.replace(/\n$/, '')));
}

test('the calls switch hides the calls and leaves the output; Copy copies what is shown', async () => {
  const session = await open();
  const { page } = session;
  await page.browserContext().overridePermissions(new URL(page.url()).origin,
    ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await session.button('down', 'left', 40, 250);
  await session.button('up', 'left');
  await session.move(7, 8);
  await page.keyboard.press('ArrowRight');
  await session.beforeMarker((await session.lines()).length);
  const all = await session.lines(withCalls);
  const output = all.filter((line) => !callLine.test(line));
  assert.deepEqual(output, await session.lines(trace));
  assert.ok(all.length > output.length + 4);
  assert.deepEqual(await shownLines(page), all);

  const copy = async () => {
    await page.evaluate(() => navigator.clipboard.writeText(''));
    await page.click('#copy');
    await page.waitForFunction(() => document.getElementById('copied').textContent !== '',
      { timeout: 10000 });
    return page.evaluate(() => navigator.clipboard.readText());
  };
  // Trailing blanks are the program's own ("7 8 "): kept.
  assert.equal(await copy(), all.map((line) => line + '\n').join(''));

  await page.click('#show-calls');
  assert.deepEqual(await shownLines(page), output);
  await page.$eval('#copied', (note) => { note.textContent = ''; });
  assert.equal(await copy(), output.map((line) => line + '\n').join(''));
  assert.ok((await copy()).includes('\n7 8 \n'));

  // Back on, in place: every line in its order again.
  await page.click('#show-calls');
  assert.deepEqual(await shownLines(page), all);
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('Clear empties the panel; it follows the newest line only while scrolled to the bottom', async () => {
  const session = await open();
  const { page } = session;
  await page.click('#clear');
  assert.equal(await page.$$eval('#console > *', (lines) => lines.length), 0);
  await page.focus('#canvas');
  const keys = async (n) => {
    const from = (await session.lines()).length;
    for (let i = 0; i < n; i++) {
      await page.keyboard.press('F4');
    }
    await session.beforeMarker(from);
  };
  await keys(30);
  const state = () => page.$eval('#console', (view) => ({
    top: view.scrollTop, bottom: view.scrollHeight - view.clientHeight,
  }));
  let s = await state();
  assert.ok(s.bottom > 0 && s.top === s.bottom, JSON.stringify(s));

  // Scrolled up by the reader, the panel stays put as lines come.
  const panel = await (await page.$('#console')).boundingBox();
  await page.mouse.move(panel.x + 40, panel.y + 40);
  await page.mouse.wheel({ deltaY: -200 });
  await page.waitForFunction(() => {
    const view = document.getElementById('console');
    return view.scrollTop < view.scrollHeight - view.clientHeight;
  }, { timeout: 10000 });
  const kept = (await state()).top;
  await keys(5);
  assert.equal((await state()).top, kept);

  // Back at the bottom, it follows again.
  await page.mouse.move(panel.x + 40, panel.y + 40);
  await page.mouse.wheel({ deltaY: 5000 });
  await page.waitForFunction(() => {
    const view = document.getElementById('console');
    return view.scrollTop >= view.scrollHeight - view.clientHeight - 1;
  }, { timeout: 10000 });
  await keys(5);
  s = await state();
  assert.ok(s.top >= s.bottom - 1, JSON.stringify(s));
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('the source is the program\'s files, and the callback that ran last is lit', async () => {
  const session = await open();
  const { page } = session;
  await page.waitForFunction(() => document.querySelectorAll('#source .cm-editor').length === 7,
    { timeout: 10000 });
  // The files as they are, each under its name, in the file list and in an editor of its own,
  // shown, not edited: this server has no compile service.
  const names = ['main.cpp', 'render.cpp', 'mouse.cpp', 'keyboard.cpp', 'callbacks.h',
    'scene.h', 'config.h'];
  assert.deepEqual(await page.$$eval('#files button', (all) => all.map((b) => b.textContent)), names);
  assert.deepEqual(await page.$$eval('#source .file', (all) => all.map((h) => h.textContent)),
    names.map((name) => `// src/${name}`));
  const texts = await page.evaluate(() =>
    Object.fromEntries(files.map((file) => [file.name, file.editor.text()])));
  for (const name of names) {
    assert.equal(texts[name], readFileSync(new URL(name, src), 'utf8'), name);
  }
  // Each callback's lines, from its first to its closing brace, lit with its name.
  await session.button('down', 'left', 30, 30);
  await session.button('up', 'left');
  await session.frames();
  const render = texts['render.cpp'].split('\n');
  const from = render.indexOf('void display()') + 1;
  const to = render.indexOf('}', from) + 1;
  assert.deepEqual(await page.evaluate(() =>
    files.find((file) => file.name === 'render.cpp').editor.litLines()),
  Array.from({ length: to - from + 1 }, (_, i) => ['display', from + i]));
  assert.equal(await page.$eval('#source .cm-lit', (line) => line.textContent), 'void display()');

  // Every callback lit in turn, as its call arrives.
  await page.evaluate(() => {
    window.lit = [];
    new MutationObserver(() => {
      const now = document.querySelector('#source .cm-lit')?.dataset.callback;
      if (now && now !== window.lit.at(-1)) {
        window.lit.push(now);
      }
    }).observe(document.getElementById('source'),
      { subtree: true, attributes: true, childList: true });
  });
  const litSince = async (act) => {
    await page.evaluate(() => { window.lit = []; });
    await act();
    await session.frames();
    return page.evaluate(() => window.lit);
  };
  assert.deepEqual(await litSince(async () => {
    await session.button('down', 'left', 40, 40);
  }), ['mouse', 'display']);
  assert.deepEqual(await litSince(async () => {
    await session.button('up', 'left');
  }), ['mouse', 'display']);
  assert.deepEqual(await litSince(async () => {
    const from = (await session.lines()).length;
    await page.keyboard.press('ArrowDown');
    await session.linesUntil('down key pressed', from);
  }), ['special']);
  assert.deepEqual(await litSince(async () => {
    await page.keyboard.press('KeyQ');
    await session.beforeMarker((await session.lines()).length);
  }), ['keyboard', 'special']);
  assert.deepEqual(await litSince(async () => {
    const from = (await session.lines()).length;
    await page.click('#sizes button[data-size="200x150"]');
    await session.linesUntil(redraw, from + 1);
  }), ['reshape', 'display']);
  // The lit callback is in the source panel's view.
  assert.ok(await page.$eval('#source', (view) => {
    const lit = view.querySelector('.cm-lit').getBoundingClientRect();
    const shown = view.getBoundingClientRect();
    return lit.top >= shown.top && lit.bottom <= shown.bottom;
  }));
  assert.deepEqual(session.errors, []);
  await page.close();
});

// SPDX-License-Identifier: MIT
// The lesson beside the window: the trace with its events, legend, calls switch, Copy and
// Clear, its scrolling, and the program's source with the last event's callbacks marked.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { callReader, pagesForTests, redraw, trace, withCalls } from '../../browser/chromium.mjs';

const open = pagesForTests();
const src = new URL('../../src/', import.meta.url);

// The panel's lines as a reader sees them: those not hidden.
async function shownLines(page) {
  return page.$$eval('#console > *', (lines) => lines
    .filter((line) => getComputedStyle(line).display !== 'none')
    .map((line) => line.textContent.replace(/\n$/, '')));
}

test('the trace names each event before its lines; Copy copies the output shown, not them', async () => {
  const session = await open();
  const { page } = session;
  await page.browserContext().overridePermissions(new URL(page.url()).origin,
    ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await session.button('down', 'left', 40, 250);
  await session.button('up', 'left');
  await session.move(7, 8);
  let from = (await session.lines()).length;
  await page.keyboard.press('ArrowUp');
  await session.linesUntil('up key pressed', from);
  from = (await session.lines()).length;
  await page.click('#sizes button[data-size="400x200"]');
  await session.linesUntil(redraw, from + 1);
  // Each event's line comes right before its first call; a redraw is the event's that asked.
  const events = await page.$$eval('#console > .event', (lines) => lines.map((line) => [
    line.textContent, line.nextElementSibling.textContent]));
  assert.deepEqual(events, [
    ['start: a 300 × 300 window\n', 'reshape(300, 300)\n'],
    ['left press at 40, 250\n', 'mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 40, 250)\n'],
    ['left release at 40, 250\n', 'mouse(GLUT_LEFT_BUTTON, GLUT_UP, 40, 250)\n'],
    ['key Up\n', 'special(GLUT_KEY_UP, 7, 8)\n'],
    ['resize to 400 × 200\n', 'reshape(400, 200)\n'],
  ]);
  const all = await session.lines(withCalls);
  const isCall = await callReader();
  const output = all.filter((line) => !isCall(line));
  assert.deepEqual(output, await session.lines(trace));
  assert.ok(all.length > output.length + 4);
  const named = (lines) => [...events.map(([event]) => event.trim()), ...lines];
  assert.deepEqual((await shownLines(page)).sort(), named(all).sort());
  // The legend says which lines are which, in the panel's colours, outside the panel.
  const legend = await page.$eval('#output .legend', (shown) => ({
    text: shown.textContent, call: getComputedStyle(shown.querySelector('.call')).color,
    height: shown.getBoundingClientRect().height,
  }));
  assert.match(legend.text, /event.*call.*output/);
  assert.equal(legend.call, await page.$eval('#console .call', (line) => getComputedStyle(line).color));
  assert.ok(legend.height > 0);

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
  assert.deepEqual((await shownLines(page)).sort(), named(output).sort());
  await page.$eval('#copied', (note) => { note.textContent = ''; });
  assert.equal(await copy(), output.map((line) => line + '\n').join(''));
  assert.ok((await copy()).includes('\n7 8 \n'));

  // Back on, in place: every line in its order again.
  await page.click('#show-calls');
  assert.deepEqual((await shownLines(page)).filter((line) => all.includes(line)), all);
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

test('the source is the program\'s files, with the callbacks the last event ran marked', async () => {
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
  // After each event, every callback it ran is marked, all its lines, in the order it ran,
  // until the next event.
  const marked = () => page.evaluate(() => files.flatMap((file) => file.editor.litLines()));
  const lines = (name) => {
    for (const text of Object.values(texts)) {
      const all = text.split('\n');
      const from = all.findIndex((line) => line.startsWith(`void ${name}(`) && !line.endsWith(';'));
      if (from >= 0) {
        return Array.from({ length: all.indexOf('}', from) - from + 1 }, (_, i) => from + i + 1);
      }
    }
    return assert.fail(`no ${name}`);
  };
  const events = [
    ['a press', () => session.button('down', 'left', 40, 40), ['mouse', 'display']],
    ['its release', () => session.button('up', 'left'), ['mouse', 'display']],
    ['an arrow key', async () => {
      const from = (await session.lines()).length;
      await page.keyboard.press('ArrowDown');
      await session.linesUntil('down key pressed', from);
    }, ['special']],
    ['a letter', async () => {
      const from = (await session.lines(withCalls)).length;
      await page.keyboard.press('KeyQ');
      await session.linesUntil("keyboard('q', 40, 40)", from, withCalls);
    }, ['keyboard']],
    ['a resize', async () => {
      const from = (await session.lines()).length;
      await page.click('#sizes button[data-size="200x150"]');
      await session.linesUntil(redraw, from + 1);
    }, ['reshape', 'display']],
  ];
  for (const [what, act, ran] of events) {
    await act();
    await session.frames();
    const got = await marked();
    assert.deepEqual(ran.map((name, i) => got.filter(([, , step]) => step === i + 1)),
      ran.map((name, i) => lines(name).map((line) => [name, line, i + 1])), what);
    assert.equal(got.length, ran.reduce((sum, name) => sum + lines(name).length, 0), what);
    assert.match(await page.$eval('#ran', (line) => line.textContent),
      new RegExp(ran.map((name, i) => `${i + 1} ${name}`).join(', then ') + '$'), what);
  }
  // The first callback of the last event is in the source panel's view.
  const inView = (selector) => page.$eval('#source', (view, picked) => {
    const shown = view.getBoundingClientRect();
    return Array.from(view.querySelectorAll(picked)).some((line) => {
      const box = line.getBoundingClientRect();
      return box.top >= shown.top && box.bottom <= shown.bottom;
    });
  }, selector);
  assert.ok(await inView('.cm-lit[data-step="1"]'));

  // A click on a trace line shows the callback that wrote it.
  for (const [line, name] of [['40 40 -> 40 260', 'mouse'], ['down key pressed', 'special']]) {
    const at = await page.$$eval('#console > .out', (all, wanted) => {
      const found = all.find((shown) => shown.textContent === wanted + '\n');
      found.scrollIntoView({ block: 'nearest' });
      const box = found.getBoundingClientRect();
      return { x: box.x + 5, y: box.y + box.height / 2 };
    }, line);
    await page.mouse.click(at.x, at.y);
    await page.waitForFunction((wanted) => {
      const view = document.getElementById('source').getBoundingClientRect();
      const shown = Array.from(document.querySelectorAll('#source .cm-shown'));
      return shown.length > 0 && shown[0].textContent.startsWith(`void ${wanted}(`) &&
        shown[0].getBoundingClientRect().top >= view.top &&
        shown[0].getBoundingClientRect().bottom <= view.bottom;
    }, { timeout: 10000 }, name);
  }
  assert.deepEqual(session.errors, []);
  await page.close();
});

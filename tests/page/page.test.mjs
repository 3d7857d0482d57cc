// SPDX-License-Identifier: MIT
// The web build in a real Chromium: the browser's own mouse and keyboard (through its input
// pipeline, not events made up in the page), the trace read from the page's console panel and
// the picture from the canvas as shown.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pagesForTests, redraw } from '../../browser/chromium.mjs';
import { fiveClicks } from './cases.mjs';
import { settings } from '../../browser/build.mjs';

const open = pagesForTests();

const { windowWidth, windowHeight, windowTitle } = settings;
const drawn = fiveClicks.map(([x, y]) => ({ x, y: windowHeight - y }));

test('the page starts the program: reshape, then display, in a canvas of the window\'s size', async () => {
  const session = await open();
  assert.deepEqual(await session.waitForLines(2), ['reshape() called...', redraw]);
  const page = session.page;
  assert.equal(await page.title(), windowTitle);
  assert.equal(await page.$eval('h1', (h) => h.textContent), windowTitle);
  assert.deepEqual(await page.$eval('#canvas', (c) => [c.width, c.height]),
    [windowWidth, windowHeight]);
  assert.equal(await page.$eval('#status', (s) => s.textContent), 'Running.');
  await session.expectScene([]);
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('clicks are traced and drawn; the sixth is ignored; right clears; others only redraw', async () => {
  const session = await open();
  for (const [x, y] of fiveClicks) {
    assert.deepEqual(await session.button('down', 'left', x, y),
      [`${x} ${y} -> ${x} ${windowHeight - y}`]);
    assert.deepEqual(await session.button('up', 'left'), []);
  }
  await session.expectScene(drawn);

  assert.deepEqual(await session.button('down', 'left', 150, 40), []);
  assert.deepEqual(await session.button('up', 'left'), []);
  await session.expectScene(drawn);

  assert.deepEqual(await session.button('down', 'middle', 150, 150), []);
  assert.deepEqual(await session.button('up', 'middle'), []);
  // A wheel notch is one press and no release here: one call, one redraw.
  const from = (await session.lines()).length;
  await session.page.mouse.wheel({ deltaY: -100 });
  assert.deepEqual(await session.linesUntil(redraw, from), []);
  assert.deepEqual(await session.beforeMarker(from + 1), []);
  await session.expectScene(drawn);

  // The right button reaches the program, and no menu opens over the canvas.
  await session.page.evaluate(() => window.addEventListener('contextmenu', (event) => {
    window.menuPrevented = event.defaultPrevented;
  }));
  assert.deepEqual(await session.button('down', 'right', 200, 100), []);
  assert.deepEqual(await session.button('up', 'right'), []);
  assert.equal(await session.page.evaluate(() => window.menuPrevented), true);
  await session.expectScene([]);

  assert.deepEqual(await session.button('down', 'left', 100, 200), ['100 200 -> 100 100']);
  assert.deepEqual(await session.button('up', 'left'), []);
  await session.expectScene([{ x: 100, y: 100 }]);
  assert.deepEqual(session.errors, []);
  await session.page.close();
});

test('special keys print the pointer position, arrows their name; characters print nothing', async () => {
  const session = await open();
  const keys = [
    ['ArrowLeft', ['123 45 ', 'left key pressed']],
    ['ArrowUp', ['123 45 ', 'up key pressed']],
    ['ArrowRight', ['123 45 ', 'right key pressed']],
    ['ArrowDown', ['123 45 ', 'down key pressed']],
    ['F1', ['123 45 ']],
    ['Home', ['123 45 ']],
    ['PageUp', ['123 45 ']],
    // Where the browser's GLUT differs: Backspace and Delete are special keys here.
    ['Backspace', ['123 45 ']],
    ['Delete', ['123 45 ']],
    ['KeyA', []],
    ['Digit7', []],
    ['Space', []],
    ['Enter', []],
  ];
  for (const [key, lines] of keys) {
    await session.move(123, 45);
    const from = (await session.lines()).length;
    await session.page.keyboard.press(key);
    // Keys never redraw: the lines are compared whole.
    assert.deepEqual(await session.beforeMarker(from), lines, key);
  }
  assert.deepEqual(session.errors, []);
  await session.page.close();
});

test('a resize reshapes, then redraws; presses then flip against the new height', async () => {
  const session = await open();
  assert.deepEqual(await session.button('down', 'left', 20, 280), ['20 280 -> 20 20']);
  assert.deepEqual(await session.button('up', 'left'), []);

  const from = (await session.lines()).length;
  await session.page.click('#sizes button[data-size="400x200"]');
  assert.deepEqual(await session.linesUntil('reshape() called...', from), []);
  assert.deepEqual(await session.linesUntil(redraw, from + 1), []);
  assert.deepEqual(await session.page.$eval('#canvas', (c) => [c.width, c.height]), [400, 200]);

  assert.deepEqual(await session.button('down', 'left', 350, 20), ['350 20 -> 350 180']);
  assert.deepEqual(await session.button('up', 'left'), []);
  await session.expectScene([{ x: 20, y: 20 }, { x: 350, y: 180 }]);
  assert.deepEqual(session.errors, []);
  await session.page.close();
});

// Where each of the page's controls and panels is.
function places() {
  return Array.from(document.querySelectorAll('button, #console, #source, #window'), (element) =>
    `${element.id || element.textContent}: ${JSON.stringify(element.getBoundingClientRect())}`);
}

test('Escape ends the program: its line last, said once in the window\'s place, nothing moved, Start again anew', async () => {
  const session = await open();
  const { page } = session;
  await page.waitForFunction(() => document.querySelectorAll('#source .cm-editor').length === 7,
    { timeout: 10000 });
  const before = await (await page.$('#window')).boundingBox();
  const placed = await page.evaluate(places);
  await session.move(150, 150);
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.body.dataset.exitStatus !== undefined, { timeout: 10000 });
  assert.equal(await page.$eval('#status', (s) => s.textContent),
    'The program has ended with exit status 0.');
  const ended = await session.lines();
  assert.deepEqual(ended.slice(-3), ['150 150 ', 'left key pressed', 'escape pressed']);
  // The toolkit's ending takes the canvas away; its place keeps the size and says so.
  const after = await (await page.$('#window')).boundingBox();
  assert.deepEqual([after.width, after.height], [before.width, before.height]);
  assert.equal(await page.$eval('#window', (w) => w.textContent),
    'The program has ended with exit status 0.');
  // Said once on the screen (the status line, out of sight, tells assistive technology).
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('body *'))
    .filter((element) => Array.from(element.childNodes).some((node) =>
      node.nodeType === Node.TEXT_NODE && node.textContent.includes('The program has ended')))
    .filter((element) => element.checkVisibility() &&
      getComputedStyle(element).clipPath === 'none').map((element) => element.id)), ['ending']);
  assert.deepEqual(await page.evaluate(places), placed);
  assert.deepEqual(await page.$$eval('#sizes button, #touch button', (all) =>
    all.filter((b) => !b.disabled).length), 0);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'restart');

  const at = await session.at(30, 30);
  await page.mouse.click(at.x, at.y);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Escape');
  await page.click('#sizes button[data-size="200x150"]');
  await session.frames();
  assert.deepEqual(await session.lines(), ended);

  // Start again, from the keyboard: a fresh run with the keys at the window.
  await page.focus('#restart');
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
  await session.waitForLines(2);
  assert.deepEqual(await session.lines(), ['reshape() called...', redraw]);
  assert.equal(await page.$eval('#status', (s) => s.textContent), 'Running.');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('the window, its controls and the status are named for assistive technology', async () => {
  const session = await open();
  const { page } = session;
  const tree = await page.accessibility.snapshot();
  const nodes = [];
  const walk = (node) => {
    nodes.push(node);
    (node.children ?? []).forEach(walk);
  };
  walk(tree);
  const named = (name) => nodes.find((node) => node.name === name);
  assert.equal(named('The program\'s window')?.role, 'application');
  for (const size of [`${windowWidth} by ${windowHeight}`, '400 by 200', '200 by 150']) {
    assert.equal(named(`Resize the window to ${size}`)?.role, 'button', size);
  }
  assert.equal(named('Show the toolkit\'s calls')?.role, 'checkbox');
  assert.equal(named('Running.')?.role, 'StaticText');
  // The statuses, and the files changed outside the page, are announced when they change; the
  // panel is not, line by line. (The editors and the exercises announce their own.)
  const live = await page.$$eval('[aria-live], [role="status"], [role="log"]',
    (all) => all.filter((element) => !element.closest('.cm-editor, #exercises'))
      .map((element) => element.id));
  assert.deepEqual(live, ['status', 'copied', 'outside', 'build']);
  // The panels are named by their captions, which are shown.
  for (const panel of ['#console', '#source']) {
    const caption = await page.$eval(panel, (view) => {
      const title = document.getElementById(view.getAttribute('aria-labelledby'));
      return { text: title.textContent, shown: title.getBoundingClientRect().height > 0 };
    });
    assert.ok(caption.shown && /^(Trace|Source)\b/.test(caption.text), JSON.stringify(caption));
  }
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('the list of things to try ticks each one as it is done', async () => {
  const session = await open();
  const { page } = session;
  const ticked = () => page.$$eval('#try li', (all) =>
    all.filter((item) => item.classList.contains('done')).map((item) => item.dataset.step));
  assert.deepEqual(await ticked(), []);
  for (const [i, [x, y]] of fiveClicks.entries()) {
    await session.button('down', 'left', x, y);
    await session.button('up', 'left');
    assert.equal(await page.$eval('#try .count', (count) => count.textContent), String(i + 1));
    assert.deepEqual(await ticked(), i + 1 < fiveClicks.length ? [] : ['clicks']);
  }
  await session.button('down', 'right', 150, 150);
  await session.button('up', 'right');
  assert.deepEqual(await ticked(), ['clicks', 'right']);
  let from = (await session.lines()).length;
  await page.keyboard.press('ArrowUp');
  await session.linesUntil('up key pressed', from);
  assert.deepEqual(await ticked(), ['clicks', 'right', 'up']);
  from = (await session.lines()).length;
  await page.keyboard.press('Escape');
  await session.linesUntil('escape pressed', from);
  assert.deepEqual(await ticked(), ['clicks', 'right', 'up', 'escape']);
  assert.deepEqual(session.errors, []);
  await page.close();
});

// The screens the page is laid out for: each line of the source and of the trace shown whole,
// and the panels as tall as the screen leaves them (on a phone the touch tests hold them).
const screens = [
  { width: 1280, height: 900 },
  { width: 1024, height: 768 },
  { width: 360, height: 740, isMobile: true, hasTouch: true },
];
for (const screen of screens) {
  test(`at ${screen.width} × ${screen.height} no line is cut and the panels fill the screen`, async () => {
    const session = await open();
    const { page } = session;
    await page.setViewport({ deviceScaleFactor: 1, ...screen });
    if (screen.isMobile) {
      await page.reload();
      await session.waitForLines(2);
    }
    await page.waitForFunction(() => document.querySelectorAll('#source .cm-editor').length === 7,
      { timeout: 10000 });
    await session.button('down', 'left', 280, 250);
    await session.button('up', 'left');
    // The lines the editors have drawn, in every part of the source panel in turn: none
    // reaches past the panel's inside, nor scrolls within itself.
    const cut = await page.evaluate(async () => {
      const source = document.getElementById('source');
      const found = [];
      for (let top = 0; top < source.scrollHeight; top += source.clientHeight / 2) {
        source.scrollTop = top;
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
        const inside = source.getBoundingClientRect().left + source.clientLeft + source.clientWidth;
        for (const line of source.querySelectorAll('.cm-line')) {
          if (line.scrollWidth > line.clientWidth + 1 ||
              line.getBoundingClientRect().right > inside + 1) {
            found.push(line.textContent);
          }
        }
      }
      const trace = document.getElementById('console');
      return { lines: [...new Set(found)], source: source.scrollWidth - source.clientWidth,
        trace: trace.scrollWidth - trace.clientWidth };
    });
    assert.deepEqual(cut, { lines: [], source: 0, trace: 0 });
    if (!screen.isMobile) {
      const [trace, source] = await page.$$eval('#console, #source', (all) =>
        all.map((panel) => panel.getBoundingClientRect().toJSON()));
      // The source on the first screen beside the trace, both as tall as it leaves room for.
      for (const panel of [trace, source]) {
        assert.ok(panel.bottom <= screen.height && panel.bottom > screen.height - 120 &&
          panel.top < screen.height / 3, JSON.stringify(panel));
      }
      assert.ok(source.left >= trace.right, JSON.stringify({ trace, source }));
    }
    assert.deepEqual(session.errors, []);
    await page.close();
  });
}

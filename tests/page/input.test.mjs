// SPDX-License-Identifier: MIT
// The page's window takes input as a desktop window does: presses only on the canvas, the
// release wherever it happens after one, the wheel over it, keys while it has the focus.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pagesForTests, redraw, withCalls } from '../../browser/chromium.mjs';
import { settings } from '../../browser/build.mjs';

const open = pagesForTests();
// The size button that gives the window its start size back.
const startSize = `${settings.windowWidth}x${settings.windowHeight}`;

// The page position of the middle of `selector`'s element.
async function middleOf(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// F2 on the canvas is the marker: its lines come after everything the events before it wrote.
async function marked(session, from) {
  await session.page.focus('#canvas');
  return session.beforeMarker(from);
}

test('presses, drags, selections and the wheel off the canvas reach nothing', async () => {
  const session = await open();
  const { page } = session;
  // Lines enough for the panel to scroll.
  for (let i = 0; i < 12; i++) {
    await session.move(10 + i, 10);
    await page.keyboard.press('F3');
  }
  const from = (await session.lines(withCalls)).length;
  // Each left click twice, so that the checkbox is as it was.
  for (const selector of ['#console', 'h1', '.note', '#show-calls', 'body']) {
    const at = await middleOf(page, selector);
    await page.mouse.move(at.x, at.y);
    for (const button of ['left', 'left', 'right', 'middle']) {
      await page.mouse.down({ button });
      await page.mouse.up({ button });
    }
  }
  assert.equal(await page.$eval('#show-calls', (box) => box.checked), true);
  // A selection dragged across the panel selects its text.
  const panel = await (await page.$('#console')).boundingBox();
  await page.mouse.move(panel.x + 8, panel.y + 8);
  await page.mouse.down();
  await page.mouse.move(panel.x + 200, panel.y + 60, { steps: 5 });
  await page.mouse.up();
  assert.notEqual(await page.evaluate(() => String(getSelection())), '');
  // The wheel over the panel scrolls it.
  const top = await page.$eval('#console', (view) => view.scrollTop);
  await page.mouse.move(panel.x + 50, panel.y + 50);
  await page.mouse.wheel({ deltaY: -100 });
  await page.waitForFunction((was) => document.getElementById('console').scrollTop < was,
    { timeout: 10000 }, top);

  assert.deepEqual(await session.lines(withCalls).then((l) => l.slice(from)), []);
  assert.deepEqual(await marked(session, (await session.lines()).length), []);
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('a press on the canvas holds the pointer: its release outside is the program\'s', async () => {
  const session = await open();
  const { page } = session;
  await session.move(280, 150);
  let from = (await session.lines(withCalls)).length;
  await page.mouse.down();
  assert.deepEqual(await session.linesUntil(redraw, from, withCalls),
    ['mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 280, 150)', '280 150 -> 280 150', 'display()']);
  // Out of the window to the right, over the page, and released there.
  const out = await session.at(350, 120);
  await page.mouse.move(out.x, out.y, { steps: 4 });
  await page.mouse.up();
  assert.deepEqual(await session.linesUntil(redraw, from + 4, withCalls),
    ['mouse(GLUT_LEFT_BUTTON, GLUT_UP, 350, 120)', 'display()']);

  // With no button held, a release on the page is no one's.
  from = (await session.lines()).length;
  await page.mouse.down();
  await page.mouse.up();
  assert.deepEqual(await marked(session, from), []);
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('the wheel over the canvas is the program\'s and does not scroll the page', async () => {
  const session = await open();
  const { page } = session;
  // A page taller than the view, so that it could scroll.
  await page.setViewport({ width: 1000, height: 400, deviceScaleFactor: 1 });
  await session.move(150, 150);
  const from = (await session.lines(withCalls)).length;
  await page.mouse.wheel({ deltaY: 100 });
  assert.deepEqual(await session.linesUntil(redraw, from, withCalls),
    ['mouse(4, GLUT_DOWN, 150, 150)', 'display()']);
  await session.frames();
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  // Away from the canvas the same notch scrolls the page.
  await page.mouse.move(10, 390);
  await page.mouse.wheel({ deltaY: 100 });
  await page.waitForFunction(() => window.scrollY > 0, { timeout: 10000 });
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('keys reach the program only while the canvas has the focus; Tab moves it on', async () => {
  const session = await open();
  const { page } = session;
  // The canvas has the focus from the start.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
  await session.move(123, 45);
  let from = (await session.lines()).length;
  await page.keyboard.press('ArrowLeft');
  assert.deepEqual(await session.linesUntil('left key pressed', from), ['123 45 ']);

  // Tab leaves the canvas for the next control and reaches the program not at all.
  from = (await session.lines(withCalls)).length;
  await page.keyboard.press('Tab');
  const focused = await page.evaluate(() => document.activeElement.dataset.size);
  assert.equal(focused, startSize);
  await page.keyboard.press('Tab');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Escape');
  // Enter works the focused size control, as the page's own.
  await page.keyboard.press('Enter');
  assert.deepEqual(await session.linesUntil(redraw, from, withCalls),
    ['reshape(400, 200)', 'reshape() called...', 'display()']);
  assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), undefined);
  // Shift+Tab goes back; a click on the canvas gives it the focus again.
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.size), startSize);
  await session.button('down', 'left', 100, 100);
  await session.button('up', 'left');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
  from = (await session.lines()).length;
  await page.keyboard.press('ArrowUp');
  assert.deepEqual(await session.linesUntil('up key pressed', from), ['100 100 ']);
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('with the canvas focused, keys do nothing else: no scrolling, no reload', async () => {
  const session = await open();
  const { page } = session;
  await page.setViewport({ width: 1000, height: 400, deviceScaleFactor: 1 });
  await session.move(10, 10);
  const from = (await session.lines()).length;
  for (const key of ['Space', 'PageDown', 'ArrowDown', 'End', 'F5']) {
    await page.keyboard.press(key);
  }
  assert.deepEqual(await session.beforeMarker(from),
    ['10 10 ', '10 10 ', 'down key pressed', '10 10 ', '10 10 ']);
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  // Still the same page: F5 did not reload it.
  assert.equal(await page.evaluate(() => document.querySelectorAll('#console > .out').length > 2),
    true);
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('a click on the page\'s own controls gives the keys back to the window, a key press not', async () => {
  const session = await open();
  const { page } = session;
  // Each control clicked twice, so that the switch is as it was. The key then reaches the
  // program, with the pointer where the click left it.
  for (const selector of ['#clear', '#copy', '#show-calls', '#show-calls',
    `#sizes button[data-size="${startSize}"]`]) {
    await page.click(selector);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas', selector);
    // The size button's repaint is done before the key, whose lines are then its own.
    await session.frames();
    const from = (await session.lines()).length;
    await page.keyboard.press('ArrowUp');
    assert.equal((await session.linesUntil('up key pressed', from)).length, 1, selector);
  }
  // From the keyboard, the focus stays where it was put.
  for (const [selector, key] of [['#clear', 'Enter'], ['#show-calls', 'Space'],
    ['#show-calls', 'Space']]) {
    await page.focus(selector);
    await page.keyboard.press(key);
    assert.equal(await page.evaluate(() => document.activeElement.id), selector.slice(1), selector);
  }
  assert.deepEqual(session.errors, []);
  await page.close();
});

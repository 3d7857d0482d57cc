// SPDX-License-Identifier: MIT
// The web build on a phone's touch screen in a real Chromium: taps, drags and pinches through
// the browser's own touch input, and the buttons under the window for what a phone lacks.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Session, pagesForTests, redraw, withCalls } from '../../browser/chromium.mjs';
import { settings } from '../../browser/build.mjs';

const phone = { width: 360, height: 740, deviceScaleFactor: 1, isMobile: true, hasTouch: true };

// As Session.open, but the page is laid out for the phone from the start (the sizes it offers
// are chosen as it loads), and what the browser's console says in error or warning is kept.
const open = pagesForTests(async (browser, url) => {
  const page = await browser.newPage();
  await page.setViewport(phone);
  const session = new Session(page);
  session.complaints = [];
  page.on('pageerror', (error) => session.errors.push(String(error)));
  page.on('console', (message) => {
    if (['error', 'warn', 'warning'].includes(message.type())) {
      session.complaints.push(`${message.type()}: ${message.text()}`);
    }
  });
  await page.goto(url);
  await session.waitForLines(2);
  return session;
});

async function closeClean(session) {
  assert.deepEqual(session.errors, []);
  assert.deepEqual(session.complaints, []);
  await session.page.close();
}

// The page point of window pixel (x, y). Touch points are whole CSS pixels, so the canvas's
// corner must be on one for a touch to land on a known window pixel.
async function spot(session, x, y) {
  const box = await (await session.page.$('#canvas')).boundingBox();
  assert.ok(Number.isInteger(box.x) && Number.isInteger(box.y), `canvas at ${box.x}, ${box.y}`);
  return { x: box.x + x, y: box.y + y };
}

// The middle of an element on the page, in whole pixels, scrolled into view if it was not.
async function middleOf(session, selector) {
  const element = await session.page.$(selector);
  await element.evaluate((shown) => shown.scrollIntoView({ block: 'nearest' }));
  const box = await element.boundingBox();
  return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
}

// The window pixel at page point `p`.
async function windowAt(session, p) {
  const corner = await spot(session, 0, 0);
  return { x: p.x - corner.x, y: p.y - corner.y };
}

// Waits for `line` among every line shown after the first `from`; returns those up to and
// with it.
async function through(session, line, from) {
  return [...await session.linesUntil(line, from, withCalls), line];
}

const count = async (session) => (await session.lines(withCalls)).length;

const down = (x, y) => `mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, ${x}, ${y})`;
const up = (x, y) => `mouse(GLUT_LEFT_BUTTON, GLUT_UP, ${x}, ${y})`;
const { windowWidth, windowHeight } = settings;
const startSize = `${windowWidth}x${windowHeight}`;
const pressLine = (x, y) => `${x} ${y} -> ${x} ${windowHeight - y}`;
const drawing = (line) => line === 'display()' || line === redraw;

// A finger on window pixel (x, y) and off again, a frame between: what each wrote.
async function touch(session, x, y) {
  const { page } = session;
  const p = await spot(session, x, y);
  const from = await count(session);
  await page.touchscreen.touchStart(p.x, p.y);
  const pressed = await through(session, redraw, from);
  await page.touchscreen.touchEnd();
  return [pressed, await through(session, redraw, from + pressed.length)];
}

// F2 on the canvas: it reports the pointer, and comes after all that the events before it
// wrote. Returns the lines since `from`, the marker's own included.
async function marked(session, from, x, y) {
  await session.page.focus('#canvas');
  await session.page.keyboard.press('F2');
  return through(session, `${x} ${y} `, from);
}

// A finger put down at page point (x, y) and moved `rise` pixels up, a step a frame. It is
// held still for some frames before it lifts, so that no fling goes on scrolling the page.
async function drag(session, x, y, rise) {
  const { page } = session;
  await page.touchscreen.touchStart(x, y);
  for (let step = 1; step <= 10; step++) {
    await page.touchscreen.touchMove(x, y - (rise * step) / 10);
    await session.frames();
  }
  for (let still = 0; still < 4; still++) {
    await session.frames();
  }
  await page.touchscreen.touchEnd();
}

// Two fingers put down `gap` pixels from each other around page point (x, y), then spread.
async function pinch(page, x, y, gap, vertical) {
  const at = (d) => (vertical ? [x, y + d] : [x + d, y]);
  const a = await page.touchscreen.touchStart(...at(-gap / 2));
  const b = await page.touchscreen.touchStart(...at(gap / 2));
  for (let step = 1; step <= 10; step++) {
    await a.move(...at(-gap / 2 - 10 * step));
    await b.move(...at(gap / 2 + 10 * step));
  }
  await a.end();
  await b.end();
}

// The page's scroll position and zoom, once they no longer change from one frame to the next.
async function viewport(page) {
  await page.waitForFunction(() => new Promise((done) => {
    const before = [scrollX, scrollY, visualViewport.scale];
    requestAnimationFrame(() => requestAnimationFrame(() => done(
      before.join() === [scrollX, scrollY, visualViewport.scale].join())));
  }), { timeout: 10000 });
  return page.evaluate(() => ({ x: scrollX, y: scrollY, scale: visualViewport.scale }));
}

// Whether the rows of buttons picked by each selector are each on one line.
// (One line: every box shown overlaps every other from top to bottom.)
function oneLine(...selectors) {
  return Object.fromEntries(selectors.map((selector) => {
    const boxes = Array.from(document.querySelectorAll(selector),
      (element) => element.getBoundingClientRect()).filter((box) => box.width > 0);
    return [selector, Math.max(...boxes.map((box) => box.top)) <
      Math.min(...boxes.map((box) => box.bottom))];
  }));
}

test('on a phone the last lines of the trace are right under the window, on one screen', async () => {
  const session = await open();
  const { page } = session;
  await touch(session, 40, 250);
  const shown = await page.evaluate((height) => {
    const panel = document.getElementById('console').getBoundingClientRect();
    const canvas = document.getElementById('canvas').getBoundingClientRect();
    const lines = Array.from(document.querySelectorAll('#console > *'));
    const press = lines.findLast((line) => line.textContent === 'left press at 40, 250\n');
    // A line is seen when it is inside the panel's box and the screen.
    const seen = (line) => {
      const box = line.getBoundingClientRect();
      return box.top >= panel.top && box.bottom <= panel.bottom + 1 && box.bottom <= height;
    };
    return { canvas: canvas.top >= 0, panel: panel.top >= canvas.bottom && panel.bottom <= height,
      press: seen(press), last: seen(lines.at(-1)), panelHeight: panel.height };
  }, phone.height);
  assert.deepEqual(shown, { canvas: true, panel: true, press: true, last: true,
    panelHeight: shown.panelHeight });
  assert.ok(shown.panelHeight > 100, `the panel is ${shown.panelHeight} px tall`);
  // Each row of controls on one line.
  assert.deepEqual(await page.evaluate(oneLine, '#touch button', '#sizes button',
    '#output .controls > *:not(:empty)'), {
    '#touch button': true, '#sizes button': true, '#output .controls > *:not(:empty)': true,
  });
  await closeClean(session);
});

test('the page fits a phone: no sideways scroll, the sizes that fit, the panel below', async () => {
  const session = await open();
  const { page } = session;
  const layout = await page.evaluate(() => {
    const box = (element) => element.getBoundingClientRect().toJSON();
    return {
      scrollWidth: document.documentElement.scrollWidth,
      hidden: Object.fromEntries(Array.from(document.querySelectorAll('#sizes button'),
        (button) => [button.dataset.size, button.hidden])),
      window: box(document.getElementById('window')),
      panel: box(document.getElementById('console')),
      touchButtons: Array.from(document.querySelectorAll('#touch button'), box),
    };
  });
  assert.ok(layout.scrollWidth <= 360, `the page is ${layout.scrollWidth} wide`);
  assert.deepEqual(layout.hidden, { [startSize]: false, '400x200': true, '200x150': false });
  assert.ok(layout.panel.top >= layout.window.bottom,
    `the panel's top ${layout.panel.top} is above the window's bottom ${layout.window.bottom}`);
  assert.equal(layout.touchButtons.length, 7);
  for (const button of layout.touchButtons) {
    assert.ok(button.left >= 0 && button.right <= 360 && button.width > 0, JSON.stringify(button));
  }
  // Drawn at its own size: a window pixel is a CSS pixel, as the taps below take it.
  const canvas = await (await page.$('#canvas')).boundingBox();
  assert.deepEqual([canvas.width, canvas.height], [windowWidth, windowHeight]);

  // The sizes offered work by touch, and a tap then flips against the new height.
  let from = await count(session);
  const small = await middleOf(session, '#sizes button[data-size="200x150"]');
  await page.touchscreen.tap(small.x, small.y);
  assert.deepEqual(await through(session, redraw, from),
    ['reshape(200, 150)', 'reshape() called...', 'display()', redraw]);
  assert.deepEqual(await page.$eval('#canvas', (c) => [c.width, c.height]), [200, 150]);
  await page.evaluate(() => scrollTo(0, 0));
  const [pressed] = await touch(session, 150, 100);
  assert.deepEqual(pressed, [down(150, 100), '150 100 -> 150 50', 'display()', redraw]);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 360));

  from = await count(session);
  const whole = await middleOf(session, `#sizes button[data-size="${startSize}"]`);
  await page.touchscreen.tap(whole.x, whole.y);
  assert.deepEqual(await through(session, redraw, from),
    [`reshape(${windowWidth}, ${windowHeight})`, 'reshape() called...', 'display()', redraw]);
  await closeClean(session);
});

test('a touch is a left click on its pixel, drawn there; Right click forgets the points', async () => {
  const session = await open();
  const { page } = session;
  const points = [[40, 250], [260, 60], [150, 150]];
  for (const [x, y] of points) {
    assert.deepEqual(await touch(session, x, y), [
      [down(x, y), pressLine(x, y), 'display()', redraw],
      [up(x, y), 'display()', redraw],
    ]);
  }
  // A quick tap: the release may come before the press's redraw, which then serves both.
  const quick = await spot(session, 60, 100);
  let start = await count(session);
  await page.touchscreen.tap(quick.x, quick.y);
  const tapped = await session.linesUntil(up(60, 100), start, withCalls);
  start += tapped.length + 1;
  assert.deepEqual([...tapped.filter((line) => !drawing(line)), up(60, 100)],
    [down(60, 100), pressLine(60, 100), up(60, 100)]);
  start += (await through(session, redraw, start)).length;
  points.push([60, 100]);

  // The touches gave the window the focus; a key reports where the last touch was, and no
  // line came from the browser's own mouse events after a touch.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
  assert.deepEqual(await marked(session, start, 60, 100),
    ['special(GLUT_KEY_F2, 60, 100)', '60 100 ']);
  await session.expectScene(points.map(([x, y]) => ({ x, y: windowHeight - y })));

  // Right click is the right button where the last press was, as a mouse would give it.
  start = await count(session);
  const right = await middleOf(session, '#touch button[data-mouse="2"]');
  await page.touchscreen.tap(right.x, right.y);
  const clicked = await through(session, redraw, start);
  assert.deepEqual(clicked, ['mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 60, 100)',
    'mouse(GLUT_RIGHT_BUTTON, GLUT_UP, 60, 100)', 'display()', redraw]);
  await session.expectScene([]);
  start += clicked.length;
  const again = await spot(session, 60, 100);
  await page.mouse.move(again.x + 0.5, again.y + 0.5);
  await page.mouse.down({ button: 'right' });
  await page.mouse.up({ button: 'right' });
  const released = 'mouse(GLUT_RIGHT_BUTTON, GLUT_UP, 60, 100)';
  const real = await session.linesUntil(released, start, withCalls);
  assert.deepEqual([...real.filter((line) => !drawing(line)), released],
    clicked.filter((line) => !drawing(line)));
  await through(session, redraw, start + real.length + 1);

  // Points are taken again after it.
  const [pressed] = await touch(session, 100, 200);
  assert.deepEqual(pressed, [down(100, 200), '100 200 -> 100 100', 'display()', redraw]);
  await session.expectScene([{ x: 100, y: 100 }]);
  await closeClean(session);
});

test('the key buttons report where the pointer last was over the window, as the keys do', async () => {
  const session = await open();
  const { page } = session;
  // The pointer's last place over the window; the taps on the buttons below it are not.
  await touch(session, 40, 250);
  const buttons = [
    ['ArrowLeft', 'GLUT_KEY_LEFT', ['left key pressed']],
    ['ArrowUp', 'GLUT_KEY_UP', ['up key pressed']],
    ['ArrowRight', 'GLUT_KEY_RIGHT', ['right key pressed']],
    ['ArrowDown', 'GLUT_KEY_DOWN', ['down key pressed']],
    ['F1', 'GLUT_KEY_F1', []],
  ];
  const start = await count(session);
  const expected = [];
  for (const [key, name, named] of buttons) {
    const at = await middleOf(session, `#touch button[data-key="${key}"]`);
    assert.ok((await windowAt(session, at)).y > windowHeight, `${key}'s button is in the window`);
    const lines = [`special(${name}, 40, 250)`, '40 250 ', ...named];
    let from = start + expected.length;
    await page.touchscreen.tap(at.x, at.y);
    assert.deepEqual(await through(session, lines.at(-1), from), lines, `${key}'s button`);
    // The tap gave the window the keys back; the real key gives the same, right after.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
    from += lines.length;
    await page.keyboard.press(key);
    assert.deepEqual(await through(session, lines.at(-1), from), lines, key);
    expected.push(...lines, ...lines);
  }
  // Nothing else: no redraw, no mouse() call from the taps on the buttons.
  const marker = ['special(GLUT_KEY_F2, 40, 250)', '40 250 '];
  assert.deepEqual(await marked(session, start + expected.length, 40, 250), marker);
  assert.deepEqual((await session.lines(withCalls)).slice(start), [...expected, ...marker]);
  await closeClean(session);
});

test('the Esc button ends the program as Escape does, and the buttons then do nothing', async () => {
  // Escape itself, after a tap on the window.
  const keyed = await open();
  await touch(keyed, 40, 250);
  let from = await count(keyed);
  await keyed.page.keyboard.press('Escape');
  const byKey = await through(keyed, 'escape pressed', from);
  await keyed.page.waitForFunction(() => document.body.dataset.exitStatus !== undefined,
    { timeout: 10000 });
  await closeClean(keyed);

  const session = await open();
  const { page } = session;
  await touch(session, 40, 250);
  from = await count(session);
  const esc = await middleOf(session, '#touch button[data-key="Escape"]');
  await page.touchscreen.tap(esc.x, esc.y);
  const byButton = await through(session, 'escape pressed', from);
  assert.deepEqual(byButton, ['keyboard(27, 40, 250)', 'escape pressed']);
  assert.deepEqual(byButton, byKey);
  await page.waitForFunction(() => document.body.dataset.exitStatus !== undefined,
    { timeout: 10000 });
  assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), '0');
  assert.equal(await page.$eval('#status', (s) => s.textContent),
    'The program has ended with exit status 0.');
  assert.deepEqual(await page.$$eval('#touch button', (all) => all.map((b) => b.disabled)),
    Array(7).fill(true));

  const ended = await session.lines(withCalls);
  for (const button of ['[data-key="ArrowLeft"]', '[data-mouse="2"]']) {
    const { x: bx, y: by } = await middleOf(session, `#touch button${button}`);
    await page.touchscreen.tap(bx, by);
  }
  await page.evaluate(() => scrollTo(0, 0));
  const where = await (await page.$('#window')).boundingBox();
  await page.touchscreen.tap(Math.round(where.x + 40), Math.round(where.y + 40));
  await session.frames();
  assert.deepEqual(await session.lines(withCalls), ended);
  await closeClean(session);
});

test('a drag on the window is a press and a release, no scroll; beside it, it scrolls', async () => {
  const session = await open();
  const { page } = session;
  assert.deepEqual(await viewport(page), { x: 0, y: 0, scale: 1 });

  // A finger dragged up the window: the page stays, the press is at its start, the release
  // at its end.
  const start = await spot(session, 150, 280);
  const from = await count(session);
  await drag(session, start.x, start.y, 200);
  assert.deepEqual(await viewport(page), { x: 0, y: 0, scale: 1 });
  const dragged = await session.linesUntil(up(150, 80), from, withCalls);
  assert.deepEqual([...dragged.filter((line) => !drawing(line)), up(150, 80)],
    [down(150, 280), pressLine(150, 280), up(150, 80)]);
  await through(session, redraw, from + dragged.length + 1);

  // The same drag on the page, right of the window and well away from it (a touch near the
  // window is taken as one on it), scrolls the page: the check above could fail. It reaches
  // nothing in the program.
  const lines = await session.lines(withCalls);
  await drag(session, phone.width - 15, start.y, 200);
  await page.waitForFunction(() => scrollY > 0, { timeout: 10000 });
  const scrolled = await viewport(page);
  assert.ok(scrolled.y > 100, `scrolled by ${scrolled.y}`);
  await session.frames();
  assert.deepEqual(await session.lines(withCalls), lines);

  // Right click still goes where the last press on the window was, the page scrolled since.
  const right = await middleOf(session, '#touch button[data-mouse="2"]');
  await page.touchscreen.tap(right.x, right.y);
  assert.deepEqual(await through(session, redraw, lines.length), [
    'mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 150, 280)', 'mouse(GLUT_RIGHT_BUTTON, GLUT_UP, 150, 280)',
    'display()', redraw]);
  // The page has moved; what a touch on a window pixel gives has not.
  assert.ok((await spot(session, 200, 260)).y > 0);
  const [pressed] = await touch(session, 200, 260);
  assert.deepEqual(pressed, [down(200, 260), pressLine(200, 260), 'display()', redraw]);
  await closeClean(session);
});

test('two fingers spread on the window do not zoom the page; beside it, they do', async () => {
  const session = await open();
  const { page } = session;
  assert.deepEqual(await viewport(page), { x: 0, y: 0, scale: 1 });
  const middle = await spot(session, 150, 150);
  const from = await count(session);
  await pinch(page, middle.x, middle.y, 20, false);
  assert.deepEqual(await viewport(page), { x: 0, y: 0, scale: 1 });
  // One finger is the mouse: the first one's press and its release where it lifted; the
  // second reaches nothing.
  const pinched = await session.linesUntil(up(40, 150), from, withCalls);
  assert.deepEqual(pinched.filter((line) => !drawing(line)), [down(140, 150), pressLine(140, 150)]);
  await through(session, redraw, from + pinched.length + 1);
  const after = await count(session);
  assert.deepEqual(await marked(session, after, 40, 150), ['special(GLUT_KEY_F2, 40, 150)', '40 150 ']);

  await pinch(page, 10, 500, 20, true);
  await page.waitForFunction(() => visualViewport.scale > 1, { timeout: 10000 });
  await closeClean(session);
});

// SPDX-License-Identifier: MIT
// The page's calls view in a real Chromium: every call the toolkit makes into the program, in
// order, each right before the lines its callback writes, and shown apart from those lines.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Session, callReader, pagesForTests, redraw, trace, withCalls } from '../../browser/chromium.mjs';
import { settings } from '../../browser/build.mjs';

const open = pagesForTests();

// Waits for `line` among every line shown after the first `from`; returns those up to and
// with it.
async function through(session, line, from) {
  return [...await session.linesUntil(line, from, withCalls), line];
}

// F2 with the pointer at (0, 0): the browser handles events in order, so its call comes
// after everything the events before it wrote. Returns the lines since `from`, marker's too.
async function marker(session, from) {
  const { x, y } = session.pointer;
  await session.move(0, 0);
  await session.page.keyboard.press('F2');
  const lines = await through(session, '0 0 ', from);
  await session.move(x, y);
  return lines;
}

const markerLines = ['special(GLUT_KEY_F2, 0, 0)', '0 0 '];

test('each call comes right before its lines; without the calls the panel is the output', async () => {
  const session = await open();
  const { page } = session;
  const expected = [];
  let from = 0;
  // One step: what it wrote, up to and with `last` (the marker's lines when not given).
  const step = async (act, lines, last) => {
    await act();
    const got = last === undefined ? await marker(session, from)
      : await through(session, last, from);
    const wanted = last === undefined ? [...lines, ...markerLines] : lines;
    assert.deepEqual(got, wanted);
    expected.push(...wanted);
    from += wanted.length;
  };

  // The start: the toolkit reports the size, then asks for the first picture (once: it asks
  // twice on entering its loop, and holds one request at a time).
  const { windowWidth, windowHeight } = settings;
  await step(async () => {},
    [`reshape(${windowWidth}, ${windowHeight})`, 'reshape() called...', 'display()', redraw],
    redraw);
  await step(async () => {}, []);

  // Each button event asks for a redraw, done on the next frame; waiting for it keeps the
  // events' lines apart.
  await session.move(40, 250);
  await step(() => page.mouse.down({ button: 'left' }),
    ['mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 40, 250)', '40 250 -> 40 50', 'display()', redraw],
    redraw);
  await step(() => page.mouse.up({ button: 'left' }),
    ['mouse(GLUT_LEFT_BUTTON, GLUT_UP, 40, 250)', 'display()', redraw], redraw);
  await session.move(200, 100);
  await step(() => page.mouse.down({ button: 'right' }),
    ['mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 200, 100)', 'display()', redraw], redraw);
  await step(() => page.mouse.up({ button: 'right' }),
    ['mouse(GLUT_RIGHT_BUTTON, GLUT_UP, 200, 100)', 'display()', redraw], redraw);

  // A wheel notch is a press with no release: up is 3 and down 4, as on a desktop.
  await session.move(150, 150);
  await step(() => page.mouse.wheel({ deltaY: -100 }),
    ['mouse(3, GLUT_DOWN, 150, 150)', 'display()', redraw], redraw);
  await step(async () => {}, []);
  await step(() => page.mouse.wheel({ deltaY: 100 }),
    ['mouse(4, GLUT_DOWN, 150, 150)', 'display()', redraw], redraw);
  await step(async () => {}, []);

  await step(() => page.keyboard.press('ArrowUp'),
    ['special(GLUT_KEY_UP, 150, 150)', '150 150 ', 'up key pressed']);
  await step(() => page.keyboard.press('KeyH'), ["keyboard('h', 150, 150)"]);

  // A size button is the page's, not the window's: its click is no mouse() call.
  await step(() => page.click('#sizes button[data-size="400x200"]'),
    ['reshape(400, 200)', 'reshape() called...', 'display()', redraw], redraw);
  // The button has the focus now; keys go to the window once it has it back.
  await page.focus('#canvas');
  await step(async () => {}, []);
  assert.deepEqual(await page.$eval('#canvas', (c) => [c.width, c.height]), [400, 200]);

  await session.move(150, 150);
  await step(() => page.keyboard.press('Escape'), ['keyboard(27, 150, 150)', 'escape pressed'],
    'escape pressed');
  await page.waitForFunction(() => document.body.dataset.exitStatus !== undefined, { timeout: 10000 });
  assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), '0');

  // Nothing more once the program has ended, calls included.
  await session.move(30, 30);
  await page.mouse.down();
  await page.mouse.up();
  await page.keyboard.press('ArrowUp');
  await session.frames();
  assert.deepEqual(await session.lines(withCalls), expected);

  // The program's own lines are exactly its output; the calls are told apart by their form.
  const isCall = await callReader();
  const output = expected.filter((line) => !isCall(line));
  assert.deepEqual(await session.lines(trace), output);
  assert.deepEqual(await session.lines('#console > .call'),
    expected.filter((line) => isCall(line)));
  // Besides them, only the lines that name the events.
  assert.equal(await page.$$eval('#console > :not(.call):not(.out):not(.event)',
    (others) => others.length), 0);
  // With the call and event lines taken out, the panel's text is the program's output as it
  // wrote it.
  assert.equal(await page.$eval('#console', (view) => {
    const copy = view.cloneNode(true);
    copy.querySelectorAll('.call, .event').forEach((line) => line.remove());
    return copy.textContent;
  }), output.map((line) => line + '\n').join(''));
  // And the calls are shown apart, in a colour of their own.
  const colours = await page.$eval('#console', (view) => [
    getComputedStyle(view.querySelector('.call')).color,
    getComputedStyle(view.querySelector('.out')).color,
  ]);
  assert.notEqual(colours[0], colours[1]);
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('the lines written before the page has read in its trace reader are shown as they come', async () => {
  // The page with trace.js held back until the program has started and drawn.
  let release;
  const held = new Promise((resolve) => {
    release = resolve;
  });
  const session = await open(async (browser, url) => {
    const page = await browser.newPage();
    const opened = new Session(page);
    page.on('pageerror', (error) => opened.errors.push(String(error)));
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (new URL(request.url()).pathname.endsWith('/trace.js')) {
        held.then(() => request.continue());
      } else {
        request.continue();
      }
    });
    await page.goto(url);
    return opened;
  });
  const { page } = session;
  await page.waitForFunction(() => Module.calledRun, { timeout: 10000 });
  await session.frames();
  assert.equal(await page.$$eval('#console > *', (all) => all.length), 0);
  release();
  await session.waitForLines(2);
  const { windowWidth, windowHeight } = settings;
  assert.deepEqual(await page.$$eval('#console > *', (all) => all.map((line) =>
    [line.className, line.textContent])), [
    ['event', `start: a ${windowWidth} × ${windowHeight} window\n`],
    ['call', `reshape(${windowWidth}, ${windowHeight})\n`],
    ['out', 'reshape() called...\n'],
    ['call', 'display()\n'],
    ['out', `${redraw}\n`],
  ]);
  assert.deepEqual(session.errors, []);
  await page.close();
});

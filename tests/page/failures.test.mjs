// SPDX-License-Identifier: MIT
// What the page says when the program cannot start, and that a normal session leaves the
// browser's console and network log clean, in either colour scheme.
import assert from 'node:assert/strict';
import { cpSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import { Session, buildDirectory, launchBrowser, redraw, startServer } from '../../browser/chromium.mjs';
import { fiveClicks } from './cases.mjs';
import { scratchDirectory, settings } from '../../browser/build.mjs';

let scratch, server, withoutCode, withoutReader, chromium;
// The page's files but those named, as when a copy of the build left them behind.
function copyWithout(site, left) {
  for (const name of ['index.html', 'index.js', 'index.wasm', 'ui.js', 'editor.js',
    'exercises.js', 'trace.js', 'trace.wasm', 'favicon.svg', 'settings.json', 'source',
    'exercises']) {
    if (!left.includes(name)) {
      cpSync(join(buildDirectory, name), join(scratch, site, name), { recursive: true });
    }
  }
  return startServer(join(scratch, site));
}
before(async () => {
  scratch = scratchDirectory('failures-');
  server = await startServer();
  withoutCode = await copyWithout('without-code', ['index.wasm']);
  withoutReader = await copyWithout('without-reader', ['trace.js', 'trace.wasm']);
  chromium = await launchBrowser();
});
after(async () => {
  await chromium?.close();
  server?.stop();
  withoutCode?.stop();
  withoutReader?.stop();
  if (scratch) {
    rmSync(scratch, { recursive: true, force: true });
  }
});

async function newPage(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800, deviceScaleFactor: 1 });
  return page;
}

const failures = [
  {
    what: 'opened from a file',
    flags: [],
    address: () => pathToFileURL(resolve(buildDirectory, 'index.html')).href,
    says: /^This page is opened from a file\b.*tools\/page/,
    // Known before the start, the failure keeps the program from loading at all.
    quiet: true,
  },
  {
    what: 'served without its code (index.wasm)',
    flags: [],
    address: () => withoutCode.url,
    says: /^The program could not start\b.*tools\/page/,
  },
  {
    what: 'served without its trace reader (trace.js)',
    flags: [],
    address: () => withoutReader.url,
    says: /^The page could not load its trace reader \(trace\.js and trace\.wasm\)/,
  },
  {
    what: 'in a browser without WebGL',
    flags: ['--disable-webgl'],
    address: () => server.url,
    says: /^This browser gives the page no WebGL\b/,
    quiet: true,
  },
];

for (const failure of failures) {
  test(`a page that cannot start says why in its status: ${failure.what}`, async () => {
    const browser = failure.flags.length ? await launchBrowser({}, failure.flags) : chromium;
    try {
      const page = await newPage(browser.browser);
      const errors = [];
      page.on('pageerror', (error) => errors.push(String(error)));
      await page.goto(failure.address());
      // Once the runtime has started or given up, or the page has not loaded it, nothing
      // later may write "Running." over the failure.
      await page.waitForFunction(() => Module.calledRun || ABORT ||
        (Module.instantiateWasm && document.body.dataset.failed), { timeout: 10000 });
      const shown = await page.evaluate(() => ({
        status: document.getElementById('status').textContent,
        failed: document.body.dataset.failed,
        webgl: document.createElement('canvas').getContext('webgl') !== null,
        focus: document.activeElement.id,
        controls: Array.from(document.querySelectorAll('#sizes button, #touch button'),
          (button) => button.disabled),
        restart: document.getElementById('restart').disabled,
      }));
      assert.equal(shown.webgl, failure.flags.length === 0, 'WebGL in this browser');
      assert.notEqual(shown.status, 'Running.');
      assert.match(shown.status, failure.says);
      assert.equal(shown.failed, 'true');
      assert.equal(shown.controls.length, 10);
      assert.ok(shown.controls.every(Boolean), 'the window\'s controls are disabled');
      assert.equal(shown.restart, false);
      assert.equal(shown.focus, 'restart');
      if (failure.quiet) {
        assert.deepEqual(errors, []);
      }
      await page.close();
    } finally {
      if (browser !== chromium) {
        await browser.close();
      }
    }
  });
}

// Failures while the program runs, caused from the page: the runtime's abort, as a trap in the
// program's code calls it, and an error that nothing catches.
const stops = [
  { what: 'an abort', cause: 'abort("a test")', says: /^The program was stopped: a test\./ },
  {
    what: 'an uncaught error',
    cause: 'throw new Error("a test")',
    says: /^The program stopped with an error: Uncaught Error: a test\./,
  },
];

for (const stop of stops) {
  test(`a running program stopped by ${stop.what} says so, and input reaches nothing`, async () => {
    const page = await newPage(chromium.browser);
    const session = new Session(page);
    await page.goto(server.url);
    await session.waitForLines(2);
    // From the page's own script, as the program's code runs.
    await page.addScriptTag({ content: `setTimeout(() => { ${stop.cause}; });` });
    await page.waitForFunction(() => document.body.dataset.failed === 'true', { timeout: 10000 });
    assert.match(await page.$eval('#status', (s) => s.textContent), stop.says);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'restart');
    const lines = await session.lines();
    const at = await session.at(50, 50);
    await page.mouse.click(at.x, at.y);
    await page.keyboard.press('ArrowUp');
    await session.frames();
    assert.deepEqual(await session.lines(), lines);
    await page.close();
  });
}

test('a session from start to Escape logs no error or warning, and every request succeeds', async () => {
  const page = await newPage(chromium.browser);
  const complaints = [];
  page.on('console', (message) => {
    if (['error', 'warn', 'warning'].includes(message.type())) {
      complaints.push(`${message.type()}: ${message.text()}`);
    }
  });
  page.on('pageerror', (error) => complaints.push(`uncaught: ${error}`));
  const refused = [];
  page.on('requestfailed', (request) =>
    refused.push(`${request.url()}: ${request.failure()?.errorText}`));
  page.on('response', (response) => {
    if (response.status() >= 400) {
      refused.push(`${response.url()}: ${response.status()}`);
    }
  });

  const session = new Session(page);
  await page.goto(server.url);
  await session.waitForLines(2);
  await page.waitForFunction(
    () => document.getElementById('status').textContent === 'Running.', { timeout: 10000 });
  // The icon the page names is served (the browser may have it from an earlier page).
  const favicon = await fetch(await page.$eval('link[rel="icon"]', (link) => link.href));
  assert.equal(favicon.status, 200);
  assert.equal(favicon.headers.get('content-type'), 'image/svg+xml');

  for (const [x, y] of fiveClicks) {
    assert.deepEqual(await session.button('down', 'left', x, y),
      [`${x} ${y} -> ${x} ${settings.windowHeight - y}`]);
    assert.deepEqual(await session.button('up', 'left'), []);
  }
  let from = (await session.lines()).length;
  await page.click('#sizes button[data-size="400x200"]');
  await session.linesUntil('reshape() called...', from);
  await session.linesUntil(redraw, from + 1);
  // The size button has the focus now; a click gives it back to the window.
  assert.deepEqual(await session.button('down', 'right', 200, 100), []);
  assert.deepEqual(await session.button('up', 'right'), []);
  from = (await session.lines()).length;
  await page.keyboard.press('ArrowUp');
  assert.deepEqual(await session.linesUntil('up key pressed', from), ['200 100 ']);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.body.dataset.exitStatus === '0', { timeout: 10000 });
  await session.frames();

  assert.deepEqual(complaints, []);
  assert.deepEqual(refused, []);
  await page.close();
});

// Adds up a computed colour's red, green and blue: 0 is black, 765 white.
function brightness(colour) {
  const [r, g, b] = colour.match(/[\d.]+/g).map(Number);
  return r + g + b;
}

async function pageColours(scheme) {
  const page = await newPage(chromium.browser);
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
  await page.goto(server.url);
  const [background, text] = await page.$eval('body',
    (body) => [getComputedStyle(body).backgroundColor, getComputedStyle(body).color]);
  await page.close();
  return { background: brightness(background), text: brightness(text) };
}

test('the page follows the colour scheme: dark ground and light text, or the reverse', async () => {
  const dark = await pageColours('dark');
  const light = await pageColours('light');
  // Far from each other: more than a third of the way from black to white.
  const far = 255;
  assert.ok(light.background - dark.background > far,
    `grounds ${dark.background} and ${light.background}`);
  assert.ok(dark.text - light.text > far, `texts ${dark.text} and ${light.text}`);
  assert.ok(dark.text - dark.background > far, `dark: text ${dark.text} on ${dark.background}`);
  assert.ok(light.background - light.text > far,
    `light: text ${light.text} on ${light.background}`);
});

// SPDX-License-Identifier: MIT
// The test's browser and server: Debian's Chromium driven by puppeteer-core, the page served
// by the project's own static server, and what reads the trace and probes the picture: the
// core, as the page has it.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';
import puppeteer from 'puppeteer-core';
import { buildDirectory, loadCore, scratchDirectory, settingsText } from './build.mjs';

export { buildDirectory };
const top = new URL('..', import.meta.url).pathname;

// Starts tools/page-server/serve.mjs on a free port; resolves to its URL and a function that stops it.
export async function startServer(directory = buildDirectory) {
  const child = spawn(process.execPath, [join(top, 'tools/page-server/serve.mjs'), directory, '0'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const found = text.match(/serving (http:\/\/\S+\/)/);
      if (found) {
        resolve(found[1]);
      }
    });
    child.on('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
  return { url, stop: () => child.kill() };
}

// Python's own static server on a free port, serving `directory` as any static host would:
// no service, no headers of the project's. Resolves as startServer does.
export async function startPlainServer(directory = buildDirectory) {
  const child = spawn(onPath('python3', 'install Debian\'s python3'), ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '0'],
    { cwd: directory, stdio: ['ignore', 'pipe', 'ignore'] });
  const url = await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const found = text.match(/port (\d+)/);
      if (found) {
        resolve(`http://127.0.0.1:${found[1]}/`);
      }
    });
    child.on('exit', (code) => reject(new Error(`python3's server ended with ${code}`)));
  });
  return { url, stop: () => child.kill() };
}

function onPath(name, install = 'install Debian\'s chromium, or set CHROMIUM') {
  for (const directory of (process.env.PATH ?? '').split(':')) {
    try {
      accessSync(join(directory, name), constants.X_OK);
      return join(directory, name);
    } catch {
      // not here
    }
  }
  throw new Error(`no ${name} on PATH: ${install}`);
}

// Chromium on PATH (or $CHROMIUM), headless, with a profile of its own and no network chatter.
// WebGL runs in software. As root (CI) it cannot sandbox itself and is told so. Its home is in
// the scratch directory too: it keeps crash reports and desktop settings there, whatever the
// profile, and its temporary files. `options` go to puppeteer's launch, `extraArgs` to
// Chromium after its own.
export async function launchBrowser(options = {}, extraArgs = []) {
  const scratch = scratchDirectory('chromium-');
  const home = join(scratch, 'home');
  // Its temporary files hold a socket, whose path must be short (107 bytes at most, as below):
  // they go in the temporary directory where it leaves room (a TMPDIR in a checkout may not),
  // else in /tmp, in a directory removed with the rest.
  const socket = '/glut-events-chromium-XXXXXX/org.chromium.Chromium.XXXXXX/SingletonSocket';
  const parent = tmpdir().length + socket.length <= 107 ? tmpdir() : '/tmp';
  const temporary = mkdtempSync(join(parent, 'glut-events-chromium-'));
  const args = [
    `--user-data-dir=${join(scratch, 'profile')}`,
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic', '--window-size=1000,800',
  ];
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  args.push(...extraArgs);
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM ?? onPath('chromium'),
      headless: true,
      args,
      env: {
        ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'),
        XDG_CACHE_HOME: join(home, '.cache'), XDG_DATA_HOME: join(home, '.local/share'),
        TMPDIR: temporary,
      },
      ...options,
    });
  } catch (error) {
    rmSync(scratch, { recursive: true, force: true });
    rmSync(temporary, { recursive: true, force: true });
    throw error;
  }
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(scratch, { recursive: true, force: true });
      rmSync(temporary, { recursive: true, force: true });
    },
  };
}

export const redraw = 'display() called...';

// The console panel holds one element a line: the program's own lines ("out") and, before
// them, the calls the toolkit makes into it ("call"). The trace is the program's own lines;
// the calls view is both, in order.
export const trace = '#console > .out';
export const withCalls = '#console > .call, #console > .out';
// Resolves to a test of whether a line is one of the calls, as the page tells them apart.
export async function callReader() {
  const core = await loadCore();
  return (line) => JSON.parse(core.readCall(line)) !== null;
}

// The panel's lines picked by `selector`, in order, without their newlines. Runs in the page.
function shown(selector) {
  return Array.from(document.querySelectorAll(selector), (line) => line.textContent.replace(/\n$/, ''));
}

// The page, opened and started: its trace, input and picture, as a person sees them.
export class Session {
  static async open(browser, url) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 800, deviceScaleFactor: 1 });
    const session = new Session(page);
    page.on('pageerror', (error) => session.errors.push(String(error)));
    await page.goto(url);
    await session.waitForLines(2);
    return session;
  }

  constructor(page) {
    this.page = page;
    this.errors = [];
    this.pointer = { x: 0, y: 0 };
  }

  // Every line the program has written so far (with the calls between them: `withCalls`).
  async lines(selector = trace) {
    return this.page.evaluate(shown, selector);
  }

  async waitForLines(count, selector = trace) {
    await this.page.waitForFunction(
      (n, wanted) => document.querySelectorAll(wanted).length >= n,
      { timeout: 10000 }, count, selector);
    return (await this.lines(selector)).slice(0, count);
  }

  // Waits for `line` after the first `from` lines; returns the lines between.
  async linesUntil(line, from, selector = trace) {
    await this.page.waitForFunction(
      (wanted, start, picked) => Array.from(document.querySelectorAll(picked))
        .slice(start).some((shownLine) => shownLine.textContent === wanted + '\n'),
      { timeout: 10000 }, line, from, selector);
    const all = await this.lines(selector);
    return all.slice(from, all.indexOf(line, from));
  }

  // Where a window position (x, y) is on the page.
  async at(x, y) {
    const box = await (await this.page.$('#canvas')).boundingBox();
    return { x: box.x + x + 0.5, y: box.y + y + 0.5 };
  }

  async move(x, y) {
    const p = await this.at(x, y);
    await this.page.mouse.move(p.x, p.y);
    this.pointer = { x, y };
  }

  // One button event and what it wrote before the redraw it causes.
  async button(kind, button, x, y) {
    if (x !== undefined) {
      await this.move(x, y);
    }
    const from = (await this.lines()).length;
    await this.page.mouse[kind]({ button });
    return this.linesUntil(redraw, from);
  }

  // F2 at the pointer: everything written before its position line. The browser runs the
  // handlers of an event before it takes the next, so the marker comes after all of them.
  // `from` is how many lines there were before the events in question.
  async beforeMarker(from, x = 0, y = 0) {
    await this.move(x, y);
    await this.page.keyboard.press('F2');
    return this.linesUntil(`${x} ${y} `, from);
  }

  // Two animation frames: any redraw that input asked for has been done by then.
  async frames() {
    await this.page.evaluate(() => new Promise((done) =>
      requestAnimationFrame(() => requestAnimationFrame(done))));
  }

  // Waits until the canvas shows the scene, the points (x, y up from the bottom) joined in
  // order by an open line strip, or fails with what is wrong with it.
  async expectScene(points) {
    const core = await loadCore();
    const at = JSON.stringify(points.map(({ x, y }) => [x, y]));
    let problems = '';
    for (let attempt = 0; attempt < 50; attempt++) {
      await this.frames();
      const { width, height, rgba } = await this.picture();
      problems = core.sceneProblems(at, width, height, rgba, settingsText);
      if (problems === '') {
        return;
      }
      assert.ok(!problems.startsWith('error: '), problems);
    }
    assert.fail(problems);
  }

  // The canvas as shown on the page: its rows from the top, four bytes a pixel.
  async picture() {
    // A screenshot's clip is in the page's coordinates, a bounding box in the viewport's.
    const box = await this.page.$eval('#canvas', (canvas) => {
      const { x, y, width, height } = canvas.getBoundingClientRect();
      return { x: x + scrollX, y: y + scrollY, width, height };
    });
    const png = await this.page.screenshot({ clip: box, encoding: 'base64' });
    const { width, height, data } = await this.page.evaluate(async (source) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + source;
      await image.decode();
      const scratch = document.createElement('canvas');
      scratch.width = image.width;
      scratch.height = image.height;
      const context = scratch.getContext('2d');
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, image.width, image.height);
      return { width: image.width, height: image.height, data: Array.from(pixels.data) };
    }, png);
    return { width, height, rgba: Uint8Array.from(data) };
  }
}

// For a file of page tests: the server and the browser, started before its tests and stopped
// after them. `open(browser, url)` opens a fresh page for a test: by default Session.open; a
// test may give its own.
export function pagesForTests(open = Session.open) {
  let server, chromium;
  before(async () => {
    server = await startServer();
    chromium = await launchBrowser();
  });
  after(async () => {
    await chromium?.close();
    server?.stop();
  });
  return (opener = open) => opener(chromium.browser, server.url);
}

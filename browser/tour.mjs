// SPDX-License-Identifier: MIT
// Plays a replay script (tour/script.txt) on the web page with the browser's own input and
// prints the transcript as the replay tool does, with every line each command caused, calls too.
//   node browser/tour.mjs SCRIPT
import { readFileSync } from 'node:fs';
import { browserButton } from '../page/ui/buttons.mjs';
import { transcript } from '../page/ui/transcript.mjs';
import { loadCore } from './build.mjs';
import { launchBrowser, redraw, Session, startServer, withCalls } from './chromium.mjs';

class ScriptError extends Error {}

// Every line is checked before the browser starts, as the replay tool does: the core reads the
// script, each key with the code of the browser's key that makes it.
async function parse(text, fileName) {
  const core = await loadCore();
  const read = JSON.parse(core.parseScript(text, fileName));
  if (read.error) {
    throw new ScriptError(read.error);
  }
  return read.commands;
}

const show = (lines) => {
  for (const line of lines) {
    process.stdout.write(line + '\n');
  }
};

// The page being driven: where the script left the pointer, and how many of the panel's lines
// have been shown.
class Player {
  constructor(session) {
    this.session = session;
    this.page = session.page;
    this.pointer = { x: 150, y: 150 };
    this.seen = 0;
    this.ended = false;
  }

  // Shows the lines up to and with `line`.
  async showThrough(line) {
    const lines = await this.session.linesUntil(line, this.seen, withCalls);
    show([...lines, line]);
    this.seen += lines.length + 1;
  }

  // F12 with the pointer at the window's top-left pixel, or the one below it when the script
  // left the pointer there: its position line is then one the script's own keys cannot write,
  // and the browser handles it after every event before it. Its two lines are not shown.
  async marker() {
    const y = this.pointer.x === 0 && this.pointer.y === 0 ? 1 : 0;
    await this.session.move(0, y);
    await this.page.keyboard.press('F12');
    const lines = await this.session.linesUntil(`0 ${y} `, this.seen, withCalls);
    const call = lines.pop();
    if (call !== `special(GLUT_KEY_F12, 0, ${y})`) {
      throw new Error(`the marker's position line came after "${call}", not after its call`);
    }
    show(lines);
    this.seen += lines.length + 2;
    await this.move(this.pointer.x, this.pointer.y);
  }

  async start() {
    await this.showThrough(redraw);
    await this.move(150, 150);
    await this.marker();
  }

  // A script's pointer position must be in the window (`check`); the marker's need not be.
  async move(x, y, check = false) {
    if (check) {
      const [width, height] = await this.page.$eval('#canvas', (c) => [c.width, c.height]);
      if (x >= width || y >= height) {
        throw new Error(`(${x}, ${y}) is outside the window, which is ${width} x ${height}`);
      }
    }
    this.pointer = { x, y };
    await this.session.move(x, y);
  }

  // X's button `number`; the wheel's notches (4 to 7) have nothing for a release.
  async button(number, down) {
    const input = browserButton(number);
    if (input.wheel) {
      if (down) {
        await this.page.mouse.wheel(input.wheel);
        await this.showThrough(redraw);
      }
      return;
    }
    await this.page.mouse[down ? 'down' : 'up']({ button: input.name });
    // Every button event asks for a redraw; waiting for it keeps the next event apart.
    await this.showThrough(redraw);
  }

  // A key by the code of the browser's key, with Shift held where it needs it.
  async key({ code, shift }) {
    if (shift) {
      await this.page.keyboard.down('ShiftLeft');
    }
    await this.page.keyboard.press(code);
    if (shift) {
      await this.page.keyboard.up('ShiftLeft');
    }
  }

  async run(c) {
    switch (c.kind) {
      case 'click':
        await this.move(c.x, c.y, true);
        await this.button(c.button, true);
        await this.button(c.button, false);
        break;
      case 'press': case 'release':
        await this.move(c.x, c.y, true);
        await this.button(c.button, c.kind === 'press');
        break;
      case 'move':
        await this.move(c.x, c.y, true);
        break;
      case 'wheel':
        await this.button(c.button, true);
        break;
      case 'key': case 'type':
        for (const key of c.keys) {
          await this.key(key);
        }
        if (c.kind === 'key' && c.keys[0].name === 'Escape') {
          await this.finish();
          return;
        }
        break;
      case 'resize':
        // The page's own resize, as its size buttons make it: reshape, then the repaint.
        await this.page.evaluate((w, h) => Module.resizeWindow(w, h), c.x, c.y);
        await this.showThrough(redraw);
        await this.fitViewport();
        break;
      case 'shot':
        return;
    }
    await this.marker();
  }

  // A larger window stays whole in the viewport, where the pointer can reach all of it.
  async fitViewport() {
    const { width, height } = await this.page.evaluate(() => ({
      width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight,
    }));
    const viewport = this.page.viewport();
    if (width > viewport.width || height > viewport.height) {
      await this.page.setViewport({
        width: Math.max(width, viewport.width), height: Math.max(height, viewport.height),
        deviceScaleFactor: 1,
      });
    }
  }

  // Escape: the program's last lines, then its status once the runtime has ended.
  async finish() {
    await this.page.waitForFunction(() => document.body.dataset.exitStatus !== undefined,
      { timeout: 10000 });
    const lines = await this.session.lines(withCalls);
    show(lines.slice(this.seen));
    this.seen = lines.length;
    this.ended = true;
    this.status = Number(await this.page.evaluate(() => document.body.dataset.exitStatus));
  }
}

async function main() {
  const scriptPath = process.argv[2];
  if (process.argv.length !== 3 || scriptPath.startsWith('-')) {
    throw new ScriptError('usage: node browser/tour.mjs SCRIPT');
  }
  let text;
  try {
    text = readFileSync(scriptPath, 'utf8');
  } catch {
    throw new ScriptError(`${scriptPath}: cannot read the script`);
  }
  const script = await parse(text, scriptPath);

  // An interrupted run, too, closes the browser before it removes its profile, and stops the
  // server: the signals are this script's, not puppeteer's.
  const starting = startServer();
  const launching = launchBrowser({
    handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false,
  });
  let stopped;
  const stop = () => {
    stopped ??= Promise.allSettled([
      launching.then((chromium) => chromium.close()),
      starting.then((server) => server.stop()),
    ]);
    return stopped;
  };
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    process.once(signal, () => {
      process.stderr.write(`tour.mjs: stopped by ${signal}\n`);
      stop().finally(() => process.exit(1));
    });
  }
  try {
    const [server, chromium] = await Promise.all([starting, launching]);
    process.stdout.write(transcript.start + '\n');
    const session = await Session.open(chromium.browser, server.url);
    const player = new Player(session);
    await player.start();
    for (const c of script) {
      if (player.ended) {
        process.stdout.write(transcript.notPlayed + '\n');
        break;
      }
      process.stdout.write(transcript.command(c.text) + '\n');
      try {
        await player.run(c);
      } catch (error) {
        throw new Error(`${scriptPath}:${c.line}: "${c.text}": ${error.message}`);
      }
    }
    if (session.errors.length > 0) {
      throw new Error(`the page reported: ${session.errors.join('; ')}`);
    }
    if (player.ended) {
      process.stdout.write(transcript.exited(player.status) + '\n');
      if (player.status !== 0) {
        throw new Error(`the program ended with exit status ${player.status}`);
      }
    }
  } finally {
    await stop();
  }
}

main().catch((error) => {
  process.stderr.write(`tour.mjs: ${error.message}\n`);
  process.exitCode = 1;
});

// SPDX-License-Identifier: MIT
// Plays a replay script (tour/script.txt) on the web page with the browser's own input and
// prints the transcript as the replay tool does, with every line each command caused, calls too.
//   node browser/tour.mjs SCRIPT
import { readFileSync } from 'node:fs';
import { launchBrowser, redraw, Session, startServer, withCalls } from './chromium.mjs';

class ScriptError extends Error {}

// X keysym names as the browser's keys; characters are typed (with Shift where a US keyboard
// needs it).
const keys = {
  Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight',
  Prior: 'PageUp', Page_Up: 'PageUp', Next: 'PageDown', Page_Down: 'PageDown',
  Home: 'Home', End: 'End', Insert: 'Insert', Delete: 'Delete', BackSpace: 'Backspace',
  Return: 'Enter', KP_Enter: 'NumpadEnter', Tab: 'Tab', Escape: 'Escape',
  Shift_L: 'ShiftLeft', Shift_R: 'ShiftRight', Control_L: 'ControlLeft',
  Control_R: 'ControlRight', Alt_L: 'AltLeft', Alt_R: 'AltRight', Meta_L: 'MetaLeft',
  Meta_R: 'MetaRight', Super_L: 'MetaLeft', Super_R: 'MetaRight', Caps_Lock: 'CapsLock',
  Num_Lock: 'NumLock', Scroll_Lock: 'ScrollLock', Pause: 'Pause', Print: 'PrintScreen',
  KP_Add: 'NumpadAdd', KP_Subtract: 'NumpadSubtract', KP_Multiply: 'NumpadMultiply',
  KP_Divide: 'NumpadDivide', KP_Decimal: 'NumpadDecimal',
};
for (let n = 1; n <= 24; n++) {
  keys[`F${n}`] = `F${n}`;
}
for (let n = 0; n <= 9; n++) {
  keys[`KP_${n}`] = `Numpad${n}`;
}
const characters = {
  space: ' ', exclam: '!', quotedbl: '"', numbersign: '#', dollar: '$', percent: '%',
  ampersand: '&', apostrophe: "'", parenleft: '(', parenright: ')', asterisk: '*', plus: '+',
  comma: ',', minus: '-', period: '.', slash: '/', colon: ':', semicolon: ';', less: '<',
  equal: '=', greater: '>', question: '?', at: '@', bracketleft: '[', backslash: '\\',
  bracketright: ']', asciicircum: '^', underscore: '_', grave: '`', braceleft: '{', bar: '|',
  braceright: '}', asciitilde: '~',
};

const buttons = { left: 1, middle: 2, right: 3 };
for (let n = 1; n <= 9; n++) {
  buttons[String(n)] = n;
}

// Every line is checked before the browser starts, as the replay tool does.
function parse(text, fileName) {
  const commands = [];
  text.split('\n').forEach((raw, index) => {
    const line = raw.replace(/\r$/, '');
    const words = line.split(/[ \t]+/).filter((w) => w !== '');
    if (words.length === 0 || words[0].startsWith('#')) {
      return;
    }
    const fail = (expected) => {
      throw new ScriptError(`${fileName}:${index + 1}: expected ${expected}, found "${line}"`);
    };
    const number = (word, least) => /^[0-9]+$/.test(word ?? '') && Number(word) >= least &&
      Number(word) <= 32767;
    const c = { text: line.replace(/^[ \t]+/, ''), verb: words[0], line: index + 1 };
    const position = (at, form) => {
      if (words.length !== at + 2 || !number(words[at], 0) || !number(words[at + 1], 0)) {
        fail(`\`${form}\` with whole numbers X, Y of 0 or more`);
      }
      c.x = Number(words[at]);
      c.y = Number(words[at + 1]);
    };
    switch (c.verb) {
      case 'click': case 'rclick': case 'mclick':
        c.button = { click: 1, rclick: 3, mclick: 2 }[c.verb];
        position(1, `${c.verb} X Y`);
        break;
      case 'press': case 'release':
        c.button = Object.hasOwn(buttons, words[1] ?? '') ? buttons[words[1]] : undefined;
        if (c.button === undefined) {
          fail(`\`${c.verb} BUTTON X Y\`, BUTTON one of left, middle, right or 1 to 9`);
        }
        position(2, `${c.verb} BUTTON X Y`);
        break;
      case 'wheel':
        if (words.length !== 2 || (words[1] !== 'up' && words[1] !== 'down')) {
          fail('`wheel up` or `wheel down`');
        }
        c.button = words[1] === 'up' ? 4 : 5;
        break;
      case 'key':
        if (words.length !== 2 || !(Object.hasOwn(keys, words[1]) ||
          Object.hasOwn(characters, words[1]) || /^[A-Za-z0-9]$/.test(words[1]))) {
          fail('`key NAME` with an X keysym name such as Up, F1, Shift_L or Escape');
        }
        c.name = words[1];
        break;
      case 'type':
        c.argument = line.slice(line.indexOf('type') + 5);
        if (c.argument === '' || !/^[\x20-\x7e]+$/.test(c.argument)) {
          fail('`type TEXT` with printable ASCII text');
        }
        break;
      case 'resize':
        if (words.length !== 3 || !number(words[1], 1) || !number(words[2], 1)) {
          fail('`resize W H` with whole numbers W, H of 1 or more');
        }
        c.x = Number(words[1]);
        c.y = Number(words[2]);
        break;
      case 'shot':
        if (words.length !== 2) {
          fail('`shot FILE`');
        }
        break;
      default:
        fail('a command: click, rclick, mclick, press, release, wheel, key, type, resize, ' +
          'shot, or a # comment');
    }
    commands.push(c);
  });
  return commands;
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

  // Buttons 4 to 7 are the wheel: the browser sends a notch, and nothing for a release.
  async button(number, down) {
    if (number >= 4 && number <= 7) {
      if (down) {
        const delta = number % 2 === 0 ? -100 : 100;
        await this.page.mouse.wheel(number <= 5 ? { deltaY: delta } : { deltaX: delta });
        await this.showThrough(redraw);
      }
      return;
    }
    const button = { 1: 'left', 2: 'middle', 3: 'right', 8: 'back', 9: 'forward' }[number];
    await this.page.mouse[down ? 'down' : 'up']({ button });
    // Every button event asks for a redraw; waiting for it keeps the next event apart.
    await this.showThrough(redraw);
  }

  async type(character) {
    const shift = /[A-Z~!@#$%^&*()_+{}|:"<>?]/.test(character);
    if (shift) {
      await this.page.keyboard.down('ShiftLeft');
    }
    await this.page.keyboard.press(character);
    if (shift) {
      await this.page.keyboard.up('ShiftLeft');
    }
  }

  async run(c) {
    switch (c.verb) {
      case 'click': case 'rclick': case 'mclick':
        await this.move(c.x, c.y, true);
        await this.button(c.button, true);
        await this.button(c.button, false);
        break;
      case 'press': case 'release':
        await this.move(c.x, c.y, true);
        await this.button(c.button, c.verb === 'press');
        break;
      case 'wheel':
        await this.button(c.button, true);
        break;
      case 'key':
        if (Object.hasOwn(keys, c.name)) {
          await this.page.keyboard.press(keys[c.name]);
        } else {
          await this.type(Object.hasOwn(characters, c.name) ? characters[c.name] : c.name);
        }
        if (c.name === 'Escape') {
          await this.finish();
          return;
        }
        break;
      case 'type':
        for (const character of c.argument) {
          await this.type(character);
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
  const script = parse(text, scriptPath);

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
    process.stdout.write('# start\n');
    const session = await Session.open(chromium.browser, server.url);
    const player = new Player(session);
    await player.start();
    for (const c of script) {
      if (player.ended) {
        process.stdout.write('# the program has ended; the rest of the script is not played\n');
        break;
      }
      process.stdout.write(`# ${c.text}\n`);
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
      process.stdout.write(`# the program ended with exit status ${player.status}\n`);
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

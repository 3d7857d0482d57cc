// SPDX-License-Identifier: MIT
// The page's exercises: the list of exercises/, each task shown as text, and Check, which
// plays the exercise's script to the program the page runs, through the page's own input
// handlers, and holds the trace and the pictures to what it expects, in the desktop's words
// (tools/exercise check). Bundled by the page's build with the tests' picture probes.
import { names } from 'exercise-list';
import { sceneProblems } from '../browser/scene.mjs';

const REDRAW = 'display() called...';
// A check that reloads the page to start its program again resumes from here.
const RESUME = 'glut-events-check';
// Set by ui.js, which runs first: whether the page runs the edited files (with the compile
// service or its own compiler).
const editing = document.body.dataset.editing === 'true';
const place = document.getElementById('exercises');

async function text(path) {
  const response = await fetch(path);
  if (!response.ok) {
    throw new Error(`${path}: ${response.status} ${response.statusText}`);
  }
  return response.text();
}

const lines = (all) => all.replace(/\n$/, '').split('\n');

// The toolkit draws once for events that come together, twice for the same events apart, as
// timing has it: a run of redraws counts as one.
function oneRedrawARun(trace) {
  return trace.filter((line, i) => line !== REDRAW || trace[i - 1] !== REDRAW);
}

// "# picture NAME.png: X Y, X Y" (or "none"), or null if the line is not one.
function pictureLine(line) {
  const found = /^# picture (.+?): (.*)$/.exec(line);
  if (!found) {
    return null;
  }
  const points = found[2] === 'none' ? [] : found[2].split(',').map((part) => {
    const [x, y] = part.trim().split(/\s+/).map(Number);
    return { x, y };
  });
  return { file: found[1], points };
}

// The first difference between the trace and what the exercise expects, or null.
function difference(expected, trace, pictures) {
  const want = oneRedrawARun(expected.filter((line) => !pictureLine(line)));
  const got = oneRedrawARun(trace);
  let event = 'the start';
  for (let i = 0; i < want.length || i < got.length; i++) {
    if (i < want.length && i < got.length && want[i] === got[i]) {
      if (want[i].startsWith('# ')) {
        event = '`' + want[i].slice(2) + '`';
      }
      continue;
    }
    const wrote = i >= got.length ? 'wrote nothing more'
      : got[i].startsWith('# ') ? 'wrote nothing more before `' + got[i].slice(2) + '`'
        : 'wrote `' + got[i] + '`';
    return `not yet: after ${event}, expected ${i < want.length ? '`' + want[i] + '`'
      : 'nothing more'}, but the program ${wrote}`;
  }
  for (const { file, points } of expected.map(pictureLine).filter(Boolean)) {
    const problems = sceneProblems(pictures.get(file), points);
    if (problems.length) {
      return `not yet: at \`shot ${file}\`, ${problems[0]}`;
    }
  }
  return null;
}

// The trace as the page gets it: the lines of the program started last (those after the
// panel's last mark of a start), its own lines or the toolkit's calls.
function traced(kind) {
  const all = Array.from(document.querySelectorAll('#console .out, #console .call, #console .mark'));
  const start = all.map((line) => line.classList.contains('mark')).lastIndexOf(true);
  return all.slice(start + 1).filter((line) => line.classList.contains(kind))
    .map((line) => line.textContent.replace(/\n$/, ''));
}

const canvas = () => document.getElementById('canvas');
const ended = () => document.body.dataset.exitStatus !== undefined ||
  document.body.dataset.failed === 'true';

// The picture the program drew last, addressed as its drawing is: pixel(0, 0) is the
// bottom-left one. The browser clears a WebGL canvas once it has shown it, so it is copied in
// the frame in which the program drew it, after the toolkit's redraw.
let drawn = null;
let redraws = 0;
function keepPicture() {
  const count = traced('call').filter((line) => line === 'display()').length;
  if (count !== redraws && !ended()) {
    redraws = count;
    drawn = picture();
  }
}
function picture() {
  const window = canvas();
  const copy = document.createElement('canvas');
  copy.width = window.width;
  copy.height = window.height;
  const context = copy.getContext('2d');
  context.drawImage(window, 0, 0);
  const { data, width, height } = context.getImageData(0, 0, copy.width, copy.height);
  return {
    width, height,
    pixel: (x, y) => {
      const i = ((height - 1 - y) * width + x) * 4;
      return { r: data[i], g: data[i + 1], b: data[i + 2] };
    },
  };
}

// Two animation frames: any redraw that the input asked for has been done by then (the
// toolkit asked for its frame before this one), and the picture kept.
function answered() {
  return new Promise((done) => requestAnimationFrame(() => {
    keepPicture();
    requestAnimationFrame(() => {
      keepPicture();
      done();
    });
  }));
}

// Waits for `ready()`, checked at each frame; fails after `seconds`.
function until(ready, seconds, what) {
  const end = performance.now() + seconds * 1000;
  return new Promise((resolve, reject) => {
    const look = () => {
      if (ready()) {
        resolve();
      } else if (performance.now() > end) {
        reject(new Error(what));
      } else {
        requestAnimationFrame(look);
      }
    };
    look();
  });
}

// Input as the browser gives it to the page, at window position (x, y), y down from the top.
const buttons = { left: 0, middle: 1, right: 2 };
let pointer = { x: 0, y: 0 };
let held = 0;
function mouse(type, button = 0) {
  const window = canvas();
  const box = window.getBoundingClientRect();
  window.dispatchEvent(new MouseEvent(type, {
    bubbles: true, cancelable: true, view: globalThis, button, buttons: held,
    clientX: box.left + (pointer.x + 0.5) * box.width / window.width,
    clientY: box.top + (pointer.y + 0.5) * box.height / window.height,
  }));
}
function moveTo(x, y) {
  pointer = { x, y };
  mouse('mousemove');
}
// X's key names, as the browser's key codes.
const keyCodes = {
  Escape: 27, Return: 13, BackSpace: 8, Delete: 46, Tab: 9, space: 32, Insert: 45,
  Home: 36, End: 35, Prior: 33, Page_Up: 33, Next: 34, Page_Down: 34,
  Left: 37, Up: 38, Right: 39, Down: 40, Shift_L: 16, Shift_R: 16, Control_L: 17,
  Control_R: 17, Alt_L: 18, Alt_R: 18,
};
for (let n = 1; n <= 12; n++) {
  keyCodes[`F${n}`] = 111 + n;
}
function key(code, { shiftKey = false } = {}) {
  for (const type of ['keydown', 'keyup']) {
    const event = new KeyboardEvent(type, {
      bubbles: true, cancelable: true, shiftKey, key: code === 9 ? 'Tab' : '',
    });
    // The toolkit reads the older key code, which a page cannot give a key event it makes.
    Object.defineProperty(event, 'keyCode', { value: code });
    canvas().dispatchEvent(event);
  }
}
function character(ch) {
  if (/[a-z]/.test(ch)) {
    key(ch.toUpperCase().charCodeAt(0));
  } else if (/[A-Z0-9 ]/.test(ch)) {
    key(ch.charCodeAt(0), { shiftKey: /[A-Z]/.test(ch) });
  } else {
    throw new Error(`"${ch}" cannot be typed here`);
  }
}
function button(name, down) {
  const number = buttons[name];
  if (number === undefined) {
    throw new Error(`no button "${name}" here`);
  }
  if (down) {
    held |= 1 << number;
  } else {
    held &= ~(1 << number);
  }
  mouse(down ? 'mousedown' : 'mouseup', number);
}

// One line of the script played, and the program's answer waited for. `shots` gets each
// picture the script takes.
async function play(line, shots, trace) {
  const [command, ...rest] = line.split(/\s+/);
  const [x, y] = rest.slice(-2).map(Number);
  switch (command) {
    case 'click': case 'rclick': case 'mclick': {
      const name = { click: 'left', rclick: 'right', mclick: 'middle' }[command];
      moveTo(x, y);
      button(name, true);
      await answered();
      button(name, false);
      break;
    }
    case 'press': case 'release':
      moveTo(x, y);
      button(rest[0], command === 'press');
      break;
    case 'move':
      moveTo(x, y);
      break;
    case 'wheel':
      mouse('mousemove');
      canvas().dispatchEvent(new WheelEvent('wheel', {
        bubbles: true, cancelable: true, view: globalThis, deltaY: rest[0] === 'up' ? -100 : 100,
      }));
      break;
    case 'key':
      if (!(rest[0] in keyCodes)) {
        throw new Error(`no key "${rest[0]}" here`);
      }
      key(keyCodes[rest[0]]);
      break;
    case 'type':
      for (const ch of line.slice(line.indexOf(' ') + 1)) {
        character(ch);
      }
      break;
    case 'resize':
      Module.resizeWindow(...rest.map(Number));
      break;
    case 'shot':
      drawn ??= picture();
      shots.set(rest[0], drawn);
      trace.push(`# wrote ${rest[0]} (${drawn.width} x ${drawn.height})`);
      return;
    default:
      throw new Error(`"${line}" is not a script line`);
  }
  await answered();
}

// Plays the script to the program started last, from its start, and says how it went.
async function playAll(exercise) {
  const [script, expected, task] = await Promise.all(['script.txt', 'expected.txt', 'task.md']
    .map((file) => text(`exercises/${exercise}/${file}`)));
  pointer = { x: 0, y: 0 };
  held = 0;
  redraws = 0;
  drawn = null;
  const trace = ['# start'];
  let seen = 0;
  const take = () => {
    const now = traced('out');
    trace.push(...now.slice(seen));
    seen = now.length;
  };
  await until(() => traced('call').length > 0 || ended(), 30, 'the program did not start');
  await answered();
  take();
  const shots = new Map();
  for (const line of lines(script).map((each) => each.trim())) {
    if (line === '' || line.startsWith('#')) {
      continue;
    }
    if (ended()) {
      trace.push('# the program has ended; the rest of the script is not played');
      break;
    }
    trace.push(`# ${line}`);
    await play(line, shots, trace);
    take();
  }
  if (document.body.dataset.exitStatus !== undefined) {
    trace.push(`# the program ended with exit status ${document.body.dataset.exitStatus}`);
  } else if (ended()) {
    trace.push(`# the program ended with an error: ${document.getElementById('status').textContent}`);
  }
  const found = difference(lines(expected), trace, shots);
  const hint = lines(task).find((each) => each.startsWith('Hint: ')) ?? '';
  return found ? [found, hint] : ['passed'];
}

// Starts the program again from its start: built from the edited files (as Run does) where
// the page runs them; otherwise the page's own program, with the page loaded anew.
async function startAgain(exercise) {
  if (!editing) {
    sessionStorage.setItem(RESUME, exercise);
    location.reload();
    return new Promise(() => {});
  }
  const build = document.getElementById('build');
  const runs = Number(build.dataset.runs ?? 0);
  document.getElementById('run').click();
  await until(() => Number(build.dataset.runs ?? 0) > runs, 300, 'the build did not end');
  return build.dataset.outcome === 'started';
}

// The list, the task of the one picked, Check and what it found.
function task(markdown) {
  const view = document.createElement('div');
  view.className = 'task';
  const [title, ...body] = markdown.split(/\n\s*\n/);
  const heading = document.createElement('h3');
  heading.textContent = title.replace(/^#\s*/, '');
  view.append(heading);
  for (const paragraph of body) {
    const p = document.createElement('p');
    if (paragraph.startsWith('Hint:')) {
      p.className = 'hint';
    }
    // `code` in the task is shown as code; everything else as the text it is.
    paragraph.replace(/\s*\n\s*/g, ' ').trim().split(/`([^`]*)`/).forEach((part, i) => {
      if (i % 2) {
        const code = document.createElement('code');
        code.textContent = part;
        p.append(code);
      } else {
        p.append(part);
      }
    });
    view.append(p);
  }
  return view;
}

// The list and Check come at once, the task and what Check found under them: nothing moves
// on the page once it has loaded.
async function show() {
  place.innerHTML = '<h2 id="exercises-title">Exercises</h2>' +
    '<p id="exercise-list" class="controls" role="group" aria-label="Exercises"></p>' +
    '<p class="controls"><button id="check" disabled>Check</button></p>' +
    '<pre id="exercise-result" role="status"></pre><p id="exercise-help" class="note"></p>' +
    '<div id="exercise-task"></div>';
  const list = document.getElementById('exercise-list');
  const taskView = document.getElementById('exercise-task');
  const check = document.getElementById('check');
  const result = document.getElementById('exercise-result');
  const help = document.getElementById('exercise-help');
  let picked = null;
  let checking = false;
  const pick = async (name) => {
    picked = name;
    for (const each of list.children) {
      each.setAttribute('aria-pressed', String(each.textContent === name));
    }
    taskView.replaceChildren(task(await text(`exercises/${name}/task.md`)));
    if (!checking) {
      result.textContent = '';
      check.disabled = false;
    }
    help.textContent = editing
      ? 'Check runs your edited files (as Run does) and plays the exercise\'s events to them.'
      : 'Check plays the exercise\'s events to the program this page runs; to check your ' +
        `edits, build them on a desktop: tools/exercise check ${name}`;
  };
  for (const name of names) {
    const choice = document.createElement('button');
    choice.textContent = name;
    choice.addEventListener('click', () => pick(name));
    list.append(choice);
  }
  // A check, started again here or resumed in the page loaded anew for it.
  const run = async (name, resumed) => {
    checking = true;
    check.disabled = true;
    result.textContent = 'Checking…';
    try {
      const built = resumed || await startAgain(name);
      result.textContent = (built ? await playAll(name)
        : ['not yet: the program does not build (the compiler\'s messages are in the editor)'])
        .join('\n');
    } catch (error) {
      result.textContent = `The check could not be made: ${error.message}.`;
    } finally {
      checking = false;
      check.disabled = false;
      // How many checks have ended: what the tests wait for.
      result.dataset.checks = String(Number(result.dataset.checks ?? 0) + 1);
    }
  };
  check.addEventListener('click', () => run(picked, false));
  const resumed = sessionStorage.getItem(RESUME);
  sessionStorage.removeItem(RESUME);
  if (resumed && names.includes(resumed)) {
    pick(resumed);
    await run(resumed, true);
  } else if (names.length) {
    await pick(names[0]);
  }
}

// Styles of the exercises' part of the page, which is its own.
const style = document.createElement('style');
style.textContent = `
  #exercises { grid-column: program; min-width: 0; }
  #exercise-list button[aria-pressed="true"] { font-weight: 600; }
  #exercises .task h3 { font-size: 15px; margin: 0.4em 0 0.2em; }
  #exercises .task p { margin: 0.3em 0; max-width: 56em; }
  #exercises .hint { color: var(--quiet); }
  #exercise-result { white-space: pre-wrap; font: 13px/1.35 ui-monospace, monospace; margin: 0.3em 0; }
`;
document.head.append(style);

if (place) {
  show().catch((error) => {
    place.textContent = `The exercises could not be loaded (${error.message}).`;
  });
}

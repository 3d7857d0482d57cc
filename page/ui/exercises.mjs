// SPDX-License-Identifier: MIT
// The page's exercises: those of the catalogue (exercises/catalogue.txt), each task shown as
// text, and Check, which plays the exercise's script to the program the page runs, through the
// page's own input handlers, and has the core hold the trace and the pictures to what the
// exercise expects, in the desktop's words (tools/exercise check). The exercises are one path:
// when one fails, those before it are checked too, each on the program started again, and the
// first that fails is named. Which pass is kept in the browser, across reloads, and shown in
// the list with the one to take next. Bundled into exercises.js.
import { browserButton } from './buttons.mjs';
import { loadCore } from './core.mjs';
import { editing } from './compiler.mjs';
import { text } from './requests.mjs';
import { transcript } from './transcript.mjs';

// A check that reloads the page to start its program again resumes from here.
const RESUME = 'glut-events-check';
// Which exercises passed and which did not, when last checked: {NAME: true or false}.
const OUTCOMES = 'glut-events-exercises';
const place = document.getElementById('exercises');

// The core's answer, JSON or plain text, or an error with what it found wrong.
function answer(json) {
  const read = JSON.parse(json);
  if (read && !Array.isArray(read) && read.error) {
    throw new Error(read.error);
  }
  return read;
}
function said(text) {
  if (text.startsWith('error: ')) {
    throw new Error(text.slice('error: '.length));
  }
  return text;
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

// The picture the program drew last, as the core takes it: its rows from the top, four bytes
// a pixel. The browser clears a WebGL canvas once it has shown it, so it is copied in the
// frame in which the program drew it, after the toolkit's redraw.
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
  return { width, height, rgba: new Uint8Array(data.buffer) };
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
// X's button `number` pressed or released; the wheel has only its notch.
function button(number, down) {
  const input = browserButton(number);
  if (input.wheel) {
    if (down) {
      mouse('mousemove');
      canvas().dispatchEvent(new WheelEvent('wheel', {
        bubbles: true, cancelable: true, view: globalThis, ...input.wheel,
      }));
    }
    return;
  }
  if (down) {
    held |= 1 << input.button;
  } else {
    held &= ~(1 << input.button);
  }
  mouse(down ? 'mousedown' : 'mouseup', input.button);
}
// A key of the core's, pressed and released: its DOM code and key code, with Shift where it
// needs it. Tab is held back from the program by its key's name, as a keyboard's is (page.js).
function key({ code, keyCode, shift, text }) {
  for (const type of ['keydown', 'keyup']) {
    const event = new KeyboardEvent(type, {
      bubbles: true, cancelable: true, shiftKey: shift, code, key: text || code,
    });
    // The toolkit reads the older key code, which a page cannot give a key event it makes.
    Object.defineProperty(event, 'keyCode', { value: keyCode });
    canvas().dispatchEvent(event);
  }
}

// One command of the script played, and the program's answer waited for. `shots` gets each
// picture the script takes.
async function play(command, shots, trace) {
  const { x, y } = command;
  switch (command.kind) {
    case 'click':
      moveTo(x, y);
      button(command.button, true);
      await answered();
      button(command.button, false);
      break;
    case 'press': case 'release':
      moveTo(x, y);
      button(command.button, command.kind === 'press');
      break;
    case 'move':
      moveTo(x, y);
      break;
    case 'wheel':
      button(command.button, true);
      break;
    case 'key': case 'type':
      command.keys.forEach(key);
      break;
    case 'resize':
      Module.resizeWindow(x, y);
      break;
    case 'shot':
      drawn ??= picture();
      shots.set(command.file, drawn);
      trace.push(transcript.wrote(command.file, drawn.width, drawn.height));
      return;
    default:
      throw new Error(`the page cannot play "${command.text}"`);
  }
  await answered();
}

// The settings of the program that runs: those the edited files were built with, or the
// page's own, written beside it.
async function settings() {
  return Module.settings ? JSON.stringify(Module.settings) : text('settings.json');
}

// Plays the script to the program started last, from its start, and resolves to the first
// difference from what the exercise expects (null if none) and the pictures the script took.
async function playAll(core, catalogue, exercise) {
  const directory = `exercises/${exercise}`;
  const [script, expected] = await Promise.all(['script.txt', 'expected.txt']
    .map((file) => text(`${directory}/${file}`)));
  const { commands } = answer(core.parseScript(script, `${directory}/script.txt`));
  pointer = { x: 0, y: 0 };
  held = 0;
  redraws = 0;
  drawn = null;
  const trace = [transcript.start];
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
  for (const command of commands) {
    if (ended()) {
      trace.push(transcript.notPlayed);
      break;
    }
    trace.push(transcript.command(command.text));
    await play(command, shots, trace);
    take();
  }
  if (document.body.dataset.exitStatus !== undefined) {
    trace.push(transcript.exited(document.body.dataset.exitStatus));
  } else if (ended()) {
    trace.push(transcript.failed(document.getElementById('status').textContent));
  }
  core.clearPictures();
  for (const [file, { width, height, rgba }] of shots) {
    said(core.addPicture(file, width, height, rgba));
  }
  const { difference } = answer(core.checkExercise(catalogue, exercise, expected,
    trace.join('\n') + '\n', await settings()));
  return { difference, shots };
}

// A picture as the page shows it: a PNG, as a data: URL.
function pictureUrl({ width, height, rgba }) {
  const copy = document.createElement('canvas');
  copy.width = width;
  copy.height = height;
  copy.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height),
    0, 0);
  return copy.toDataURL('image/png');
}

// Starts the program again from its start for the check `state` is in: where the page runs
// edits, built from the edited files first (as Run does), then the same build started again
// (as Start again does) for each exercise before it; without it, the page's own program, with
// the page loaded anew, where the check resumes. Resolves to whether the program started.
async function startAgain(state) {
  if (!editing) {
    sessionStorage.setItem(RESUME, JSON.stringify(state));
    location.reload();
    return new Promise(() => {});
  }
  if (state.own) {
    const old = canvas();
    document.getElementById('restart').click();
    await until(() => canvas() !== old, 30, 'the program did not start again');
    return true;
  }
  const build = document.getElementById('build');
  const runs = Number(build.dataset.runs ?? 0);
  document.getElementById('run').click();
  await until(() => Number(build.dataset.runs ?? 0) > runs, 300, 'the build did not end');
  return build.dataset.outcome === 'started';
}

// The outcomes kept in the browser, and one more.
function outcomes() {
  try {
    return JSON.parse(localStorage.getItem(OUTCOMES)) ?? {};
  } catch {
    return {};
  }
}
function keep(name, passed) {
  localStorage.setItem(OUTCOMES, JSON.stringify({ ...outcomes(), [name]: passed }));
}

// One check, from its start or resumed in the page loaded anew for it (`resumed`: the program
// has just started for the exercise the state is at). The exercise's own script first; if it
// fails, those of the exercises before it, in order, until one fails. Resolves to what the
// check says, and the picture that differs, if one does.
async function checkInOrder(core, catalogue, names, state, resumed) {
  for (;;) {
    const current = state.own ? state.before[0] : state.name;
    if (!resumed && !await startAgain(state)) {
      return { said: 'not yet: the program does not build (the compiler\'s messages are in the ' +
        'editor)' };
    }
    resumed = false;
    const { difference, shots } = await playAll(core, catalogue, current);
    keep(current, difference === null);
    if (!state.own) {
      const shot = difference?.picture ? shots.get(difference.picture) : null;
      state.own = { difference, picture: shot ? pictureUrl(shot) : null };
      state.before = difference ? names.slice(0, names.indexOf(state.name)) : [];
    } else {
      state.before.shift();
      state.earlier = difference ? current : '';
    }
    if (state.before.length === 0 || state.earlier) {
      break;
    }
  }
  const { difference, picture } = state.own;
  return {
    said: said(core.verdict(catalogue, state.name, JSON.stringify(difference),
      state.earlier ?? '', 'shown below')),
    picture,
  };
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
  const [core, catalogue] = await Promise.all([loadCore(), text('exercises/catalogue.txt')]);
  const listed = answer(core.catalogue(catalogue));
  const names = listed.map(({ name }) => name);
  place.innerHTML = '<h2 id="exercises-title">Exercises</h2>' +
    '<p id="exercise-list" class="controls" role="group" aria-label="Exercises"></p>' +
    '<p id="exercise-next" class="note"></p>' +
    '<p class="controls"><button id="check" disabled>Check</button></p>' +
    '<pre id="exercise-result" role="status"></pre>' +
    '<img id="exercise-picture" alt="The picture that differs" hidden>' +
    '<p id="exercise-help" class="note"></p><div id="exercise-task"></div>';
  const list = document.getElementById('exercise-list');
  const next = document.getElementById('exercise-next');
  const taskView = document.getElementById('exercise-task');
  const check = document.getElementById('check');
  const result = document.getElementById('exercise-result');
  const picture = document.getElementById('exercise-picture');
  const help = document.getElementById('exercise-help');
  let picked = null;
  let checking = false;
  // Which pass, as last checked, and the next to take, as the desktop's list says it.
  const showOutcomes = () => {
    const kept = outcomes();
    const progress = answer(core.progress(catalogue,
      JSON.stringify(names.filter((name) => kept[name] === true))));
    for (const each of list.children) {
      const outcome = kept[each.textContent];
      each.dataset.outcome = outcome === undefined ? 'not checked' : outcome ? 'passed' : 'not yet';
      each.dataset.next = String(each.textContent === progress.next);
      each.setAttribute('aria-description', each.dataset.outcome);
    }
    next.textContent = progress.text;
  };
  const pick = async (name) => {
    picked = name;
    for (const each of list.children) {
      each.setAttribute('aria-pressed', String(each.textContent === name));
    }
    taskView.replaceChildren(task(await text(`exercises/${name}/task.md`)));
    if (!checking) {
      result.textContent = '';
      picture.hidden = true;
      check.disabled = false;
    }
    help.textContent = editing
      ? 'Check runs your edited files (as Run does) and plays the exercise\'s events to them.'
      : 'Check plays the exercise\'s events to the program this page runs; to check your ' +
        `edits, build them on a desktop: tools/exercise check ${name}`;
  };
  for (const { name, summary } of listed) {
    const choice = document.createElement('button');
    choice.textContent = name;
    choice.title = summary;
    choice.addEventListener('click', () => pick(name));
    list.append(choice);
  }
  showOutcomes();
  // A check, started here or resumed in the page loaded anew for it.
  const run = async (state, resumed) => {
    checking = true;
    check.disabled = true;
    result.textContent = 'Checking…';
    picture.hidden = true;
    try {
      const found = await checkInOrder(core, catalogue, names, state, resumed);
      result.textContent = found.said;
      if (found.picture) {
        picture.src = found.picture;
        picture.hidden = false;
      }
    } catch (error) {
      result.textContent = `The check could not be made: ${error.message}.`;
    } finally {
      showOutcomes();
      checking = false;
      check.disabled = false;
      // How many checks have ended: what the tests wait for.
      result.dataset.checks = String(Number(result.dataset.checks ?? 0) + 1);
    }
  };
  check.addEventListener('click', () => run({ name: picked, own: null, before: [] }, false));
  let resumed = null;
  try {
    resumed = JSON.parse(sessionStorage.getItem(RESUME));
  } catch {
    resumed = null;
  }
  sessionStorage.removeItem(RESUME);
  if (resumed && names.includes(resumed.name)) {
    pick(resumed.name);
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
  #exercise-list button[data-outcome="passed"]::after { content: " \\2713"; color: #1a7f37; }
  #exercise-list button[data-next="true"] { outline: 2px solid #0969da; outline-offset: 1px; }
  #exercise-picture { display: block; image-rendering: pixelated; border: 1px solid #888; margin: 0.3em 0; }
  #exercise-picture[hidden] { display: none; }
  #exercises .task h3 { font-size: 15px; margin: 0.4em 0 0.2em; }
  #exercises .task p { margin: 0.3em 0; max-width: 56em; }
  #exercise-result { white-space: pre-wrap; font: 13px/1.35 ui-monospace, monospace; margin: 0.3em 0; }
`;
document.head.append(style);

if (place) {
  show().catch((error) => {
    place.textContent = `The exercises could not be loaded (${error.message}).`;
  });
}

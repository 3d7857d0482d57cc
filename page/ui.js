// SPDX-License-Identifier: MIT
// The page around the program: the trace, grouped by the event that caused its lines, with
// the calls; the program's files in an editor with the callbacks the last event ran marked;
// what to try, the controls, and the status, failures said in words. Served with the compile
// service (tools/page), the files are edited, run in the window in place of the program
// running, and saved; without it they are shown, not edited.
'use strict';

const consoleView = document.getElementById('console');
const sourceView = document.getElementById('source');
const statusView = document.getElementById('status');
const buildView = document.getElementById('build');
let canvas = document.getElementById('canvas');
const frame = document.getElementById('window');
const restart = document.getElementById('restart');
const serveHint = 'serve the page with tools/page and open the address it prints.';

// The emulation of fixed-function OpenGL announces itself at every start. Newer emscripten does
// so while index.js loads, before it takes the page's printErr, straight to the console's
// error log. Those notices are not the program's to say; nothing else is held back.
const emulationNotice = /^WARNING: using emscripten GL /;
for (const level of ['error', 'warn']) {
  const log = console[level];
  console[level] = (...args) => {
    if (!emulationNotice.test(String(args[0]))) {
      log.apply(console, args);
    }
  };
}

// The first failure is the one to tell: what follows from it would only hide the cause.
let failed = false;
function fail(message) {
  if (!failed && document.body.dataset.exitStatus === undefined) {
    failed = true;
    // Input reaches the program no more (page.js).
    Module.stopped = true;
    statusView.textContent = message;
    document.body.dataset.failed = 'true';
    endControls();
  }
}

function endControls() {
  for (const button of document.querySelectorAll('#sizes button, #touch button')) {
    button.disabled = true;
  }
  restart.focus();
}

// The calls view writes each call the toolkit makes as a line of its own, in GLUT's names;
// the program's own lines never end in ')'.
const callLine = /^(display|reshape|mouse|motion|passiveMotion|keyboard|special)\((.*)\)$/;

// The event a call comes from, in words. A display() is the redraw that an event asked for,
// so it starts no event of its own but where none has begun.
const buttonNames = {
  GLUT_LEFT_BUTTON: 'left', GLUT_MIDDLE_BUTTON: 'middle', GLUT_RIGHT_BUTTON: 'right',
  3: 'wheel up', 4: 'wheel down', 5: 'wheel left', 6: 'wheel right',
};
const characterNames = {
  8: 'Backspace', 9: 'Tab', 13: 'Enter', 27: 'Escape', 127: 'Delete', "' '": 'Space',
};
function eventName(name, args, started) {
  const [, first, x, y] = /^(.*), (-?\d+), (-?\d+)$/.exec(args) ?? [];
  switch (name) {
    case 'reshape': {
      const [width, height] = args.split(', ');
      return started ? `resize to ${width} × ${height}` : `start: a ${width} × ${height} window`;
    }
    case 'mouse': {
      const [button, state] = first.split(', ');
      const named = buttonNames[button] ?? `button ${button}`;
      const press = state === 'GLUT_DOWN';
      return `${named}${named.startsWith('wheel') ? (press ? '' : ' release') :
        (press ? ' press' : ' release')} at ${x}, ${y}`;
    }
    case 'motion':
      return `drag to ${args}`;
    case 'passiveMotion':
      return `move to ${args}`;
    case 'keyboard':
      return 'key ' + (characterNames[first] ??
        (/^'.*'$/.test(first) ? first.slice(1, -1).replace(/^\\/, '') : `code ${first}`));
    case 'special':
      return 'key ' + (/^GLUT_KEY_/.test(first)
        ? first.slice(9).split('_').map((word) => word[0] + word.slice(1).toLowerCase()).join(' ')
        : `code ${first}`);
    default:
      return 'redraw';
  }
}

// The trace of the program running: whether it has started (its first reshape is its start,
// not a resize), the event its lines come from, the callback running, those the event ran,
// and the one a click on a trace line chose.
let traced;
function newRun() {
  traced = { started: false, event: null, callback: null, ran: [], shown: null };
}
newRun();

// The panel follows the newest line while it is scrolled to the bottom, and stays where the
// reader has scrolled it otherwise.
function atBottom(view) {
  return view.scrollTop + view.clientHeight >= view.scrollHeight - 2;
}

function appendLine(className, text) {
  const following = atBottom(consoleView);
  const line = document.createElement('span');
  line.className = className;
  line.textContent = text + '\n';
  line.dataset.callback = traced.callback ?? '';
  consoleView.append(line);
  if (following) {
    consoleView.scrollTop = consoleView.scrollHeight;
  }
  return line;
}

// One element a line, class "call" or "out", so that either kind can be styled or hidden;
// each keeps its newline, so the panel's text stays the output as written. Before an event's
// first call, a line of class "event" names it; each line knows the callback that wrote it.
function writeLine(text) {
  const call = callLine.exec(text);
  if (!call) {
    appendLine('out', text);
    return;
  }
  const [, name, args] = call;
  traced.callback = name;
  if (name !== 'display' || traced.event === null) {
    traced.event = eventName(name, args, traced.started);
    traced.started = true;
    traced.ran = [];
    traced.shown = null;
    appendLine('event', traced.event);
  }
  if (!traced.ran.includes(name)) {
    traced.ran.push(name);
  }
  tick(name, args);
  appendLine('call', text);
  mark(traced.ran.length === 1 && name);
}

// What to try, each ticked as the learner does it.
const tries = Object.fromEntries(Array.from(document.querySelectorAll('#try li'),
  (item) => [item.dataset.step, item]));
let clicks = 0;
function tick(name, args) {
  const done = (step) => tries[step].classList.add('done');
  if (name === 'mouse' && args.startsWith('GLUT_LEFT_BUTTON, GLUT_DOWN')) {
    const wanted = Number(tries.clicks.dataset.wanted);
    clicks = Math.min(clicks + 1, wanted);
    tries.clicks.querySelector('.count').textContent = String(clicks);
    if (clicks === wanted) {
      done('clicks');
    }
  } else if (name === 'mouse' && args.startsWith('GLUT_RIGHT_BUTTON, GLUT_DOWN')) {
    done('right');
  } else if (name === 'special' && args.startsWith('GLUT_KEY_UP,')) {
    done('up');
  } else if (name === 'keyboard' && args.startsWith('27,')) {
    done('escape');
  }
}

// The program's files, each in an editor of its own, under its name: those of src/ from the
// compile service, or copied beside the page when it was built. `saved` is the file's text in
// src/, which Reset brings back.
const editToken = document.querySelector('meta[name="edit-token"]').content;
const editing = editToken !== '';
let files = [];

// Where a callback is defined: its file, and its lines from the first to the closing brace
// at a line's start; null where no file has it.
function definition(name) {
  for (const file of files) {
    const lines = file.editor.text().split('\n');
    const from = lines.findIndex((line) => new RegExp(`^void ${name}\\([^;]*$`).test(line));
    const to = from < 0 ? -1 : lines.indexOf('}', from);
    if (to >= 0) {
      return { file, name, from: from + 1, to: to + 1 };
    }
  }
  return null;
}

// The callbacks the last event ran, marked in the source with their order, and the one a click
// on a trace line chose; `revealed`, a callback to scroll into view. The panel scrolls once an
// event, to its first callback: the marks of the others stay where they are.
const ranView = document.getElementById('ran');
function mark(revealed) {
  const ranges = new Map(files.map((file) => [file, []]));
  traced.ran.forEach((name, i) => {
    const found = definition(name);
    if (found) {
      ranges.get(found.file).push({ ...found, file: undefined, step: i + 1 });
    }
  });
  if (traced.shown) {
    const found = definition(traced.shown);
    if (found) {
      ranges.get(found.file).push({ ...found, file: undefined, shown: true });
    }
  }
  for (const [file, list] of ranges) {
    const key = JSON.stringify(list);
    if (key !== file.lit) {
      file.lit = key;
      file.editor.light(list);
    }
  }
  ranView.textContent = traced.event === null ? '' : `Last event, ${traced.event}: ` +
    traced.ran.map((name, i) => `${i + 1} ${name}`).join(', then ');
  ranView.title = ranView.textContent;
  const first = revealed && definition(revealed);
  if (first) {
    reveal(first.file, first.from, first.to);
  }
}

// A click on a trace line shows the callback that wrote it (a selection made by dragging is
// left alone).
consoleView.addEventListener('click', (event) => {
  const line = event.target.closest?.('#console > *');
  if (!line || !line.dataset.callback || !getSelection().isCollapsed) {
    return;
  }
  consoleView.querySelector('.chosen')?.classList.remove('chosen');
  line.classList.add('chosen');
  traced.shown = line.dataset.callback;
  mark(false);
  const found = definition(traced.shown);
  if (found) {
    reveal(found.file, found.from, found.to);
  }
});

// Scrolls the source panel, where needed, to show lines `from` to `to` of a file.
function reveal(file, from, to = from) {
  const first = file.editor.lineBox(from);
  const last = file.editor.lineBox(to);
  const top = first.top;
  const bottom = Math.min(last.top + last.height, top + sourceView.clientHeight);
  if (top < sourceView.scrollTop || bottom > sourceView.scrollTop + sourceView.clientHeight) {
    sourceView.scrollTop = top - sourceView.clientHeight / 4;
  }
}

async function showSource() {
  let texts;
  if (editing) {
    texts = (await call('edit/files', {})).files;
  } else {
    const names = (await text('source/files.txt')).split('\n').filter(Boolean);
    const read = await Promise.all(names.map((name) => text('source/' + name)));
    texts = Object.fromEntries(names.map((name, i) => [name, read[i]]));
  }
  sourceView.textContent = '';
  const list = document.getElementById('files');
  list.textContent = '';
  files = Object.entries(texts).map(([name, saved]) => {
    const heading = document.createElement('span');
    heading.className = 'file';
    heading.textContent = `// src/${name}`;
    const place = document.createElement('div');
    place.dataset.file = name;
    sourceView.append(heading, place);
    const button = document.createElement('button');
    button.textContent = name;
    button.setAttribute('aria-label', `Go to src/${name}`);
    list.append(button);
    const file = { name, saved, heading, button, lit: '[]' };
    file.editor = SourceEditor.create(place, {
      name, text: saved, readOnly: !editing,
      changed: () => button.classList.toggle('edited', file.editor.text() !== file.saved),
    });
    button.addEventListener('click', () => {
      sourceView.scrollTop = heading.offsetTop;
      file.editor.view.focus();
    });
    return file;
  });
  document.getElementById('edit').hidden = !editing;
  document.getElementById('edit-help').textContent = editing
    ? 'Edit the files, then Run (Ctrl+Enter) compiles them and starts them in the window in ' +
      'place of the program running. Save writes them into src/; Reset brings back those of src/.'
    : 'To edit these files and run them here, serve the page with tools/page.';
}

// A call to the compile service: its answer, or an error with the reason it refused.
async function call(path, body) {
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Edit-Token': editToken },
    body: JSON.stringify(body),
  });
  if (!response.ok) {
    throw new Error((await response.text()).trim() || `${response.status} ${response.statusText}`);
  }
  return response.json();
}

function edited() {
  return Object.fromEntries(files.map((file) => [file.name, file.editor.text()]));
}

function tell(text, outcome) {
  buildView.textContent = text;
  buildView.dataset.outcome = outcome;
}

// The texts that name a setting follow the settings of the program that runs, which an edit
// of config.h may have changed.
function showSettings(settings) {
  for (const text of document.querySelectorAll('[data-setting]')) {
    text.textContent = String(settings[text.dataset.setting]);
  }
  document.title = settings.windowTitle;
  const wanted = settings.maxPoints;
  tries.clicks.dataset.wanted = String(wanted);
  clicks = Math.min(clicks, wanted);
  tries.clicks.querySelector('.count').textContent = String(clicks);
  tries.clicks.classList.toggle('done', clicks === wanted);
  const start = document.getElementById('start-size');
  const [width, height] = [settings.windowWidth, settings.windowHeight];
  start.dataset.size = `${width}x${height}`;
  start.textContent = `${width} × ${height}`;
  start.setAttribute('aria-label', `Resize the window to ${width} by ${height}`);
  offerSizes();
}

// Run: the edited files compiled; on success the new program starts in the window, on
// failure the errors are shown at their lines and the program running goes on.
let running = false;
let lastBuild = null;
async function runEdited() {
  if (!editing || running) {
    return;
  }
  running = true;
  for (const file of files) {
    file.editor.showErrors([]);
  }
  tell('Compiling the edited files…', 'building');
  try {
    const answer = await call('edit/run', { files: edited() });
    if (answer.built) {
      showSettings(answer.settings);
      await startEdited(answer.build);
      lastBuild = answer.build;
      tell(`Compiled in ${answer.seconds.toFixed(1)} s and started.`, 'started');
    } else {
      for (const file of files) {
        const errors = answer.errors.filter((error) => error.file === file.name);
        file.editor.showErrors(errors);
      }
      const first = files.find((file) => file.name === answer.errors[0]?.file);
      if (first) {
        reveal(first, answer.errors[0].line, answer.errors[0].line + 1);
      }
      tell(`The edited files did not compile: ${answer.reason}. The program that was running ` +
        'goes on.', 'failed');
    }
  } catch (error) {
    tell(`The files could not be compiled: ${error.message}.`, 'failed');
  } finally {
    running = false;
    // How many runs have ended: what the tests wait for.
    buildView.dataset.runs = String(Number(buildView.dataset.runs ?? 0) + 1);
  }
}

document.getElementById('run').addEventListener('click', runEdited);
// Ctrl+Enter runs from anywhere but the window, whose keys are the program's.
window.addEventListener('keydown', (event) => {
  if (editing && event.key === 'Enter' && (event.ctrlKey || event.metaKey) &&
      event.target !== canvas) {
    event.preventDefault();
    event.stopPropagation();
    runEdited();
  }
}, true);

document.getElementById('reset').addEventListener('click', async () => {
  try {
    const { files: texts } = await call('edit/files', {});
    for (const file of files) {
      file.saved = texts[file.name];
      file.editor.setText(file.saved);
      file.editor.showErrors([]);
    }
    tell('The files are as they are in src/.', 'reset');
  } catch (error) {
    tell(`The files of src/ could not be read: ${error.message}.`, 'failed');
  }
});

document.getElementById('save').addEventListener('click', async () => {
  try {
    const texts = edited();
    const { saved } = await call('edit/save', { files: texts });
    for (const file of files) {
      file.saved = texts[file.name];
      file.button.classList.remove('edited');
    }
    tell(saved.length ? `Saved into src/: ${saved.join(', ')}.`
      : 'Nothing to save: the files are as they are in src/.', 'saved');
  } catch (error) {
    tell(`The files could not be saved: ${error.message}.`, 'failed');
  }
});

async function text(path) {
  const response = await fetch(path);
  if (!response.ok) {
    throw new Error(`${path}: ${response.status} ${response.statusText}`);
  }
  return response.text();
}

// Ending the program unwinds the handler that called exit with an ExitStatus: that is the
// ending, not an error. Anything else thrown and not caught has stopped the program.
window.addEventListener('error', (event) => {
  if (event.error && event.error.name === 'ExitStatus') {
    event.preventDefault();
    return;
  }
  fail(`The program stopped with an error: ${event.message.replace(/\.$/, '')}. Start ` +
       'again; the browser\'s console has the details.');
});

// The settings and handlers of one run of the program. Only the current run writes to the
// page: what an ended one still has under way goes nowhere.
function programModule() {
  const module = {
    canvas: canvas,
    // Each call is one whole line of the program's standard output.
    print: (line) => {
      if (module === Module) {
        writeLine(line);
      }
    },
    // The emulation's notices, where they come this way, are dropped as above.
    printErr: (line) => {
      if (module === Module) {
        console.warn(line);
      }
    },
    onRuntimeInitialized: () => {
      if (module === Module && !failed) {
        statusView.textContent = 'Running.';
      }
    },
    onAbort: (what) => {
      if (module !== Module) {
        return;
      }
      const reason = String(what ?? 'unknown reason');
      fail(/wasm/i.test(reason)
        ? 'The program could not start: its code (index.wasm) could not be loaded. Build it and ' +
          serveHint
        : `The program was stopped: ${reason.replace(/\.$/, '')}. Start again; the browser's ` +
          'console has the details.');
    },
    onExit: (status) => {
      if (module !== Module) {
        return;
      }
      // The toolkit's ending shrinks the canvas away; the window's place keeps its size and
      // says what happened.
      const [width, height] = module.windowSize ?? [canvas.width, canvas.height];
      frame.style.width = width + 2 + 'px';
      frame.style.height = height + 2 + 'px';
      frame.classList.add('ended');
      canvas.hidden = true;
      // Said once: shown in the window's place, read out from the status line.
      const ending = document.createElement('p');
      ending.id = 'ending';
      ending.setAttribute('aria-hidden', 'true');
      ending.textContent = `The program has ended with exit status ${status}.`;
      frame.append(ending);
      statusView.textContent = ending.textContent;
      document.body.dataset.exitStatus = String(status);
      endControls();
    },
  };
  return module;
}
var Module = programModule();

// The program built from the edited files, started in the window in place of the one that
// runs (or ran): a new canvas, so that nothing of the old program's drawing state is left, and
// a mark in the panel where the new program's lines begin.
function startEdited(build) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = `edit/program.js?build=${build}`;
    script.onerror = () => reject(new Error('the compiled program could not be loaded'));
    script.onload = () => {
      script.remove();
      Module.end?.();
      const fresh = canvas.cloneNode(false);
      fresh.hidden = false;
      canvas.replaceWith(fresh);
      canvas = fresh;
      frame.classList.remove('ended');
      frame.style.width = frame.style.height = '';
      document.getElementById('ending')?.remove();
      delete document.body.dataset.exitStatus;
      delete document.body.dataset.failed;
      failed = false;
      for (const button of document.querySelectorAll('#sizes button, #touch button')) {
        button.disabled = false;
      }
      newRun();
      appendLine('mark', '— started again, with the edited files —');
      statusView.textContent = 'Starting…';
      Module = programModule();
      Module.locateFile = (path) => `edit/${path}?build=${build}`;
      createProgram(Module);
      canvas.focus({ preventScroll: true });
      resolve();
    };
    document.body.append(script);
  });
}

// What stops the program before it starts, told before the toolkit trips on it; the program
// is then not loaded at all.
if (location.protocol === 'file:') {
  fail('This page is opened from a file, and a browser runs no program from there: ' +
       serveHint);
} else if (!document.createElement('canvas').getContext('webgl')) {
  fail('This browser gives the page no WebGL, which the program draws with. Turn on WebGL ' +
       '(hardware acceleration) in the browser\'s settings, or open the page in another browser.');
}
if (failed) {
  Module.noInitialRun = true;
  Module.instantiateWasm = () => ({});
} else {
  showSource().catch((error) => {
    sourceView.textContent = `The program's source could not be loaded (${error.message}).`;
  });
}

// Sizes wider than the page has room for are not offered.
function offerSizes() {
  const room = document.documentElement.clientWidth - 2 * frame.getBoundingClientRect().left;
  for (const button of document.querySelectorAll('#sizes button')) {
    button.hidden = Number(button.dataset.size.split('x')[0]) + 2 > room;
  }
}
offerSizes();
// Before page.js's listener, which keeps the browser window's resizes from the toolkit.
window.addEventListener('resize', offerSizes, true);

for (const button of document.querySelectorAll('#sizes button')) {
  button.addEventListener('click', () => {
    const [width, height] = button.dataset.size.split('x').map(Number);
    Module.resizeWindow(width, height);
  });
}

// What a touch screen lacks, sent to the window as a keyboard or a mouse would send it: the
// right button where the last press on the window was, keys as the canvas receives them with
// the pointer where it last was over the window (the tap on the button is not there). The
// toolkit reads an event's page position, which a made-up event has only with its view.
function inWindow(place) {
  const box = canvas.getBoundingClientRect();
  return place ? { clientX: box.left + place.x, clientY: box.top + place.y }
    : { clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
}
for (const button of document.querySelectorAll('#touch button')) {
  button.addEventListener('click', () => {
    if (button.dataset.mouse) {
      const at = inWindow(Module.pressedAt);
      for (const type of ['mousedown', 'mouseup']) {
        canvas.dispatchEvent(new MouseEvent(type, {
          bubbles: true, cancelable: true, view: window, button: Number(button.dataset.mouse),
          ...at,
        }));
      }
      return;
    }
    canvas.dispatchEvent(new MouseEvent('mousemove', {
      bubbles: true, cancelable: true, view: window, ...inWindow(Module.pointerInWindow),
    }));
    for (const type of ['keydown', 'keyup']) {
      const event = new KeyboardEvent(type, {
        bubbles: true, cancelable: true, key: button.dataset.key, code: button.dataset.key,
      });
      // The toolkit reads the older key code, which a page cannot give a key event it makes.
      Object.defineProperty(event, 'keyCode', { value: Number(button.dataset.code) });
      canvas.dispatchEvent(event);
    }
  });
}

// Hiding or showing the calls changes the panel's height; at the bottom it stays there.
document.getElementById('show-calls').addEventListener('change', (event) => {
  const following = atBottom(consoleView);
  consoleView.classList.toggle('without-calls', !event.target.checked);
  if (following) {
    consoleView.scrollTop = consoleView.scrollHeight;
  }
});

// The program's output as the panel shows it: with the calls or without; never the page's own
// lines that name the events.
function shownText() {
  const lines = consoleView.querySelectorAll(
    consoleView.classList.contains('without-calls') ? '.out' : '.call, .out');
  return Array.from(lines, (line) => line.textContent).join('');
}

const copied = document.getElementById('copied');
document.getElementById('copy').addEventListener('click', async () => {
  try {
    await navigator.clipboard.writeText(shownText());
    copied.textContent = 'Copied.';
  } catch (error) {
    copied.textContent = `The browser did not let the page copy (${error.message}).`;
  }
});
document.getElementById('clear').addEventListener('click', () => {
  consoleView.textContent = '';
  copied.textContent = '';
  // What comes next names its event, even a redraw of the last one.
  traced.event = null;
});

// A click with the pointer on one of the page's own controls gives the keys back to the
// window, where the learner was; from the keyboard, the focus stays where it was put. After
// the control's own handler: it may have ended the program.
let pointing = false;
window.addEventListener('pointerdown', () => { pointing = true; }, true);
// The page's own key events, which its key buttons send, are not the keyboard's.
window.addEventListener('keydown', (event) => { pointing &&= !event.isTrusted; }, true);
const ownControls = '#sizes button, #touch button, #output .controls button, #show-calls';
for (const type of ['click', 'change']) {
  window.addEventListener(type, (event) => {
    if (pointing && event.target.closest?.(ownControls) && !failed &&
        document.body.dataset.exitStatus === undefined) {
      canvas.focus({ preventScroll: true });
    }
  });
}

// The panels take the height the screen leaves under their tops.
const mainView = document.querySelector('main');
function fitPanels() {
  const top = mainView.getBoundingClientRect().top + scrollY;
  mainView.style.setProperty('--room', `${Math.floor(innerHeight - top - 24)}px`);
}
fitPanels();
window.addEventListener('resize', fitPanels, true);
// Start again: the program built last from the edited files, if there is one; the page's own
// program otherwise, with the page loaded anew.
restart.addEventListener('click', () => {
  if (lastBuild === null) {
    location.reload();
  } else {
    startEdited(lastBuild).catch((error) => fail(`The program could not start again: ${error.message}.`));
  }
});
// Leaving the page (or loading it anew) with edits not saved asks first.
window.addEventListener('beforeunload', (event) => {
  if (files.some((file) => file.editor.text() !== file.saved)) {
    event.preventDefault();
    event.returnValue = '';
  }
});

// Keys go to the window from the start.
if (!failed) {
  canvas.focus({ preventScroll: true });
}

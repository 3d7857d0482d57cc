// SPDX-License-Identifier: MIT
// The trace panel: every line the program writes, grouped under the event that caused it,
// each call the toolkit makes before the lines it causes; Copy, Clear and Show calls.

const consoleView = document.getElementById('console');

// The event a call comes from, in words. A display() is the redraw that an event asked for,
// so it starts no event of its own but where none has begun.
const buttonNames = {
  GLUT_LEFT_BUTTON: 'left', GLUT_MIDDLE_BUTTON: 'middle', GLUT_RIGHT_BUTTON: 'right',
  3: 'wheel up', 4: 'wheel down', 5: 'wheel left', 6: 'wheel right',
};
// Keys by the names on them: the characters that have no glyph, and the special keys,
// GLUT's names and emscripten's code for Backspace (freeglut gives Backspace as a character).
const characterNames = {
  8: 'Backspace', 9: 'Tab', 13: 'Enter', 27: 'Escape', 127: 'Delete', "' '": 'Space',
};
const specialNames = {
  GLUT_KEY_LEFT: 'Left arrow', GLUT_KEY_UP: 'Up arrow', GLUT_KEY_RIGHT: 'Right arrow',
  GLUT_KEY_DOWN: 'Down arrow', GLUT_KEY_PAGE_UP: 'Page Up', GLUT_KEY_PAGE_DOWN: 'Page Down',
  GLUT_KEY_HOME: 'Home', GLUT_KEY_END: 'End', GLUT_KEY_INSERT: 'Insert',
  GLUT_KEY_DELETE: 'Delete', GLUT_KEY_NUM_LOCK: 'Num Lock', GLUT_KEY_BEGIN: 'Begin',
  GLUT_KEY_SHIFT_L: 'Left Shift', GLUT_KEY_SHIFT_R: 'Right Shift',
  GLUT_KEY_CTRL_L: 'Left Ctrl', GLUT_KEY_CTRL_R: 'Right Ctrl',
  GLUT_KEY_ALT_L: 'Left Alt', GLUT_KEY_ALT_R: 'Right Alt',
  GLUT_KEY_SUPER_L: 'Left Super', GLUT_KEY_SUPER_R: 'Right Super',
  120: 'Backspace',
};
function specialName(key) {
  return specialNames[key] ?? (/^GLUT_KEY_F\d+$/.test(key) ? key.slice(9) : `code ${key}`);
}
function eventName(name, args, started) {
  switch (name) {
    case 'reshape': {
      const [width, height] = args;
      return started ? `resize to ${width} × ${height}` : `start: a ${width} × ${height} window`;
    }
    case 'mouse': {
      const [button, state, x, y] = args;
      const named = buttonNames[button] ?? `button ${button}`;
      const press = state === 'GLUT_DOWN';
      return `${named}${named.startsWith('wheel') ? (press ? '' : ' release') :
        (press ? ' press' : ' release')} at ${x}, ${y}`;
    }
    case 'motion':
      return `drag to ${args.join(', ')}`;
    case 'passiveMotion':
      return `move to ${args.join(', ')}`;
    case 'keyboard':
      return 'key ' + (characterNames[args[0]] ??
        (/^'.*'$/.test(args[0]) ? args[0].slice(1, -1).replace(/^\\/, '') : `code ${args[0]}`));
    case 'special':
      return `key ${specialName(args[0])}`;
    default:
      return 'redraw';
  }
}

// The trace of the program running: whether it has started (its first reshape is its start,
// not a resize) and whether it started in place of another (`again`), the event its lines come
// from and whether that is the start, the callback running, those the event ran, and the one a
// click on a trace line chose.
export let traced;
function newRun(again = false) {
  traced = { started: false, again, starting: false, event: null, callback: null, ran: [],
    shown: null };
}
newRun();

// What the page does with the trace: `called(name, args, first)` after each call line, with
// its arguments as written, first when it is the event's first callback; `chosen(name)` when
// a click on a line picks the callback that wrote it.
const handlers = { called: () => {}, chosen: () => {} };

// The panel follows its newest line until the reader scrolls it up, and again once they scroll
// back to the bottom. Only their scrolling decides: what changes the panel's size or its lines'
// wrapping (a resize of the window beside it) keeps it following.
function atBottom(view) {
  return view.scrollTop + view.clientHeight >= view.scrollHeight - 2;
}
let following = true;
// Where the panel last scrolled itself: its own scroll, whose event may come after the layout
// has changed under it, is not the reader's.
let placed = null;
function follow() {
  if (following) {
    consoleView.scrollTop = consoleView.scrollHeight;
    placed = consoleView.scrollTop;
  }
}

// `ending` is the line's end as written: "\n", or "" for output that a call line followed
// before its newline came.
function appendLine(className, text, ending = '\n') {
  const line = document.createElement('span');
  line.className = className;
  line.textContent = text + ending;
  line.dataset.callback = traced.callback ?? '';
  consoleView.append(line);
  follow();
  return line;
}

// The call a line names, and what came before it on the line: the program's output that had
// no newline yet when the toolkit made the call ("state" of "statedisplay()"). Null for a line
// of the program's own.
function callIn(text) {
  const whole = JSON.parse(core.readCall(text));
  if (whole || !text.endsWith(')')) {
    return whole && { before: '', text, ...whole };
  }
  for (let at = 1; at < text.length; at++) {
    const call = JSON.parse(core.readCall(text.slice(at)));
    if (call) {
      return { before: text.slice(0, at), text: text.slice(at), ...call };
    }
  }
  return null;
}

// One element a line, class "call" or "out", so that either kind can be styled or hidden;
// each keeps its newline, so the panel's text stays the output as written. Before an event's
// first call, a line of class "event" names it; each line knows the callback that wrote it.
// The core tells the toolkit's calls from the program's own lines. The program's output that
// a call followed before its newline is shown on a line of its own ("out partial").
function showLine(text) {
  const call = core && callIn(text);
  if (!call) {
    appendLine('out', text);
    return;
  }
  const { name, args } = call;
  if (call.before) {
    appendLine('out partial', call.before, '').title =
      'Written without a newline: the toolkit\'s call came next on the same line';
  }
  traced.callback = name;
  if (name !== 'display' || traced.event === null) {
    traced.starting = !traced.started;
    traced.event = eventName(name, args, traced.started);
    traced.started = true;
    traced.ran = [];
    traced.shown = null;
    appendLine('event', traced.event);
  }
  if (!traced.ran.includes(name)) {
    traced.ran.push(name);
  }
  appendLine('call', call.text);
  handlers.called(name, args, traced.ran.length === 1);
}

// The lines that come before the core has loaded wait for it, in order, and so does the start
// of a new run among them.
let core = null;
let waiting = [];
function inTurn(show) {
  if (waiting) {
    waiting.push(show);
  } else {
    show();
  }
}
// `loaded`, the core; null if it could not be loaded, and every line is then the program's.
export function readWith(loaded) {
  core = loaded;
  const shows = waiting;
  waiting = null;
  for (const show of shows) {
    show();
  }
}
export function writeLine(text) {
  inTurn(() => showLine(text));
}
// A new run of the program in place of the last, a line of class "mark" saying so where its
// lines begin; the panel follows them.
export function startRun(text) {
  inTurn(() => {
    newRun(true);
    following = true;
    appendLine('mark', text);
  });
}

// The program's output as the panel shows it: with the calls or without; never the page's own
// lines that name the events.
function shownText() {
  const lines = consoleView.querySelectorAll(
    consoleView.classList.contains('without-calls') ? '.out' : '.call, .out');
  return Array.from(lines, (line) => line.textContent).join('');
}

export function setUpPanel({ called, chosen }) {
  Object.assign(handlers, { called, chosen });
  // A click on a trace line shows the callback that wrote it (a selection made by dragging
  // is left alone).
  consoleView.addEventListener('click', (event) => {
    const line = event.target.closest?.('#console > *');
    if (!line || !line.dataset.callback || !getSelection().isCollapsed) {
      return;
    }
    consoleView.querySelector('.chosen')?.classList.remove('chosen');
    line.classList.add('chosen');
    traced.shown = line.dataset.callback;
    handlers.chosen(traced.shown);
  });

  consoleView.addEventListener('scroll', () => {
    if (consoleView.scrollTop !== placed) {
      placed = null;
      following = atBottom(consoleView);
    }
  });
  new ResizeObserver(follow).observe(consoleView);
  // Hiding or showing the calls changes the lines' height; a panel that follows stays at the
  // bottom.
  document.getElementById('show-calls').addEventListener('change', (event) => {
    consoleView.classList.toggle('without-calls', !event.target.checked);
    follow();
  });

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
}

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
const characterNames = {
  8: 'Backspace', 9: 'Tab', 13: 'Enter', 27: 'Escape', 127: 'Delete', "' '": 'Space',
};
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
      return 'key ' + (/^GLUT_KEY_/.test(args[0])
        ? args[0].slice(9).split('_').map((word) => word[0] + word.slice(1).toLowerCase())
          .join(' ')
        : `code ${args[0]}`);
    default:
      return 'redraw';
  }
}

// The trace of the program running: whether it has started (its first reshape is its start,
// not a resize), the event its lines come from, the callback running, those the event ran,
// and the one a click on a trace line chose.
export let traced;
function newRun() {
  traced = { started: false, event: null, callback: null, ran: [], shown: null };
}
newRun();

// What the page does with the trace: `called(name, args, first)` after each call line, with
// its arguments as written, first when it is the event's first callback; `chosen(name)` when
// a click on a line picks the callback that wrote it.
const handlers = { called: () => {}, chosen: () => {} };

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
// The core tells the toolkit's calls from the program's own lines.
function showLine(text) {
  const call = core && JSON.parse(core.readCall(text));
  if (!call) {
    appendLine('out', text);
    return;
  }
  const { name, args } = call;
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
  appendLine('call', text);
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
// A new run of the program, a line of class "mark" saying so where its lines begin.
export function startRun(text) {
  inTurn(() => {
    newRun();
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

  // Hiding or showing the calls changes the panel's height; at the bottom it stays there.
  document.getElementById('show-calls').addEventListener('change', (event) => {
    const following = atBottom(consoleView);
    consoleView.classList.toggle('without-calls', !event.target.checked);
    if (following) {
      consoleView.scrollTop = consoleView.scrollHeight;
    }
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

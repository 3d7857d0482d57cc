// SPDX-License-Identifier: MIT
// The files of src/ changed outside the page while it is open (in another editor, by git),
// where the compile service serves it: a file not edited here is reloaded, saying so; one
// edited on both sides is held, the differences of the two shown, until the learner keeps
// theirs or takes the file's. The page looks when it comes back into view or focus, before a
// Run or a Save, and every few seconds while it is in view.
import { call } from './requests.mjs';
import { files, showEdited } from './source.mjs';

const outsideView = document.getElementById('outside');
const seconds = 3;

// The files edited on both sides, by name: each one's text in src/.
const held = new Map();
export const holding = () => held.size > 0;
// Why src/ could not be read, while it cannot.
let unreadable = null;
// Where the service serves the page, what says a reload (watchOutside).
let say = null;

// The lines of `mine` and `theirs` in order, each marked: ' ' in both, '-' in mine alone, '+'
// in theirs alone (a longest common subsequence of lines, between the lines both begin and end
// with).
function difference(mine, theirs) {
  const a = mine.split('\n');
  const b = theirs.split('\n');
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) {
    start++;
  }
  let end = 0;
  while (end < a.length - start && end < b.length - start &&
    a[a.length - 1 - end] === b[b.length - 1 - end]) {
    end++;
  }
  const x = a.slice(start, a.length - end);
  const y = b.slice(start, b.length - end);
  const middle = [];
  if (x.length * y.length > 4e6) {
    middle.push(...x.map((line) => ['-', line]), ...y.map((line) => ['+', line]));
  } else {
    // common[i][j]: the longest common subsequence of x from i and y from j.
    const width = y.length + 1;
    const common = new Uint32Array((x.length + 1) * width);
    for (let i = x.length - 1; i >= 0; i--) {
      for (let j = y.length - 1; j >= 0; j--) {
        common[i * width + j] = x[i] === y[j] ? common[(i + 1) * width + j + 1] + 1
          : Math.max(common[(i + 1) * width + j], common[i * width + j + 1]);
      }
    }
    let i = 0;
    let j = 0;
    while (i < x.length || j < y.length) {
      if (i < x.length && j < y.length && x[i] === y[j]) {
        middle.push([' ', x[i++]]);
        j++;
      } else if (i < x.length && (j === y.length ||
        common[(i + 1) * width + j] >= common[i * width + j + 1])) {
        middle.push(['-', x[i++]]);
      } else {
        middle.push(['+', y[j++]]);
      }
    }
  }
  return [...a.slice(0, start).map((line) => [' ', line]), ...middle,
    ...a.slice(a.length - end).map((line) => [' ', line])];
}

// The differences with two lines around each, numbered as in each text; "…" between them.
function differenceView(mine, theirs) {
  const lines = difference(mine, theirs);
  const near = lines.map((_, i) => lines.slice(Math.max(0, i - 2), i + 3)
    .some(([kind]) => kind !== ' '));
  const view = document.createElement('pre');
  view.className = 'difference';
  let skipped = false;
  lines.forEach(([kind, text], i) => {
    if (!near[i]) {
      skipped = true;
      return;
    }
    if (skipped) {
      view.append('…\n');
      skipped = false;
    }
    const line = document.createElement('span');
    line.className = { ' ': 'both', '-': 'mine', '+': 'theirs' }[kind];
    line.textContent = `${kind} ${text}\n`;
    view.append(line);
  });
  return view;
}

function choiceButton(label, described, choose) {
  const button = document.createElement('button');
  button.textContent = label;
  button.setAttribute('aria-label', described);
  button.addEventListener('click', choose);
  return button;
}

// What is held, and why src/ cannot be read, shown above the files; drawn anew only when it
// has changed, so that a look leaves the focus and the scrolling where they are.
let shown = '[]';
function show() {
  const now = JSON.stringify([unreadable, [...held].map(([name, theirs]) =>
    [name, theirs, files.find((file) => file.name === name).editor.text()])]);
  if (now === shown) {
    return;
  }
  shown = now;
  outsideView.textContent = '';
  if (unreadable) {
    const line = document.createElement('p');
    line.textContent = `The files of src/ cannot be read: ${unreadable}.`;
    outsideView.append(line);
  }
  for (const [name, theirs] of held) {
    const file = files.find((each) => each.name === name);
    const box = document.createElement('div');
    box.className = 'held';
    box.dataset.file = name;
    const line = document.createElement('p');
    line.textContent = `src/${name} was changed outside the page while you edited it here ` +
      '(below, - marks your lines, + the file\'s):';
    const choices = document.createElement('p');
    choices.className = 'controls';
    choices.append(
      choiceButton('Keep mine', `Keep my edits of src/${name}; Save then writes them over ` +
        'the file\'s', () => {
        file.saved = theirs;
        settle(name);
      }),
      choiceButton('Take the file\'s', `Take src/${name} as it is in src/; Undo in the editor ` +
        'brings my edits back', () => {
        file.saved = theirs;
        file.editor.setText(theirs);
        settle(name);
      }));
    box.append(line, choices, differenceView(file.editor.text(), theirs));
    outsideView.append(box);
  }
  outsideView.hidden = outsideView.childElementCount === 0;
}

function settle(name) {
  held.delete(name);
  showEdited(files.find((file) => file.name === name));
  show();
}

// The files as src/ has them now (`read`, by name), set beside those of the page: each file
// the learner has not edited since the page read it takes the new text, and one edited on both
// sides is held. Said: which were reloaded.
export function readOutside(read) {
  const reloaded = [];
  for (const file of files) {
    const theirs = read[file.name];
    const mine = file.editor.text();
    if (theirs === undefined || theirs === file.saved) {
      held.delete(file.name);
    } else if (mine === file.saved || mine === theirs) {
      file.saved = theirs;
      if (mine !== theirs) {
        file.editor.setText(theirs);
        reloaded.push(`src/${file.name}`);
      }
      held.delete(file.name);
    } else {
      held.set(file.name, theirs);
    }
    showEdited(file);
  }
  unreadable = null;
  show();
  if (reloaded.length > 0) {
    say?.(`Changed outside the page, and reloaded here: ${reloaded.join(', ')}.`);
  }
}

// Looks at src/ once; a look already under way is the one waited for.
let looking = null;
export function lookOutside() {
  if (!say || files.length === 0) {
    return Promise.resolve();
  }
  looking ??= call('edit/files', {}).then(({ files: read }) => readOutside(read), (error) => {
    unreadable = error.message.replace(/\.$/, '');
    show();
  }).finally(() => {
    looking = null;
  });
  return looking;
}

// Where the compile service serves the page: `tell(text)` says what was reloaded, where the
// page says what its edits did.
export function watchOutside(tell) {
  say = tell;
  let timer = null;
  const visible = () => document.visibilityState === 'visible';
  const again = () => {
    clearTimeout(timer);
    timer = visible() ? setTimeout(() => lookOutside().finally(again), seconds * 1000) : null;
  };
  document.addEventListener('visibilitychange', () => {
    if (visible()) {
      lookOutside();
    }
    again();
  });
  window.addEventListener('focus', () => lookOutside());
  again();
}

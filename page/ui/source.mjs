// SPDX-License-Identifier: MIT
// The program's files, each in an editor of its own under its name, with the callbacks the
// last event ran marked in order and the one a click on a trace line chose.
import { editing, lack } from './compiler.mjs';
import { keep, keptText } from './kept.mjs';
import { call, secretWanted, service, text } from './requests.mjs';

const sourceView = document.getElementById('source');
const ranView = document.getElementById('ran');

// Those of src/ from the compile service, or copied beside the page when it was built.
// `saved` is the file's text in src/, or as the page was built: what Reset brings back.
export let files = [];

// Each file's text as its editor has it.
export function texts() {
  return Object.fromEntries(files.map((file) => [file.name, file.editor.text()]));
}

// The edits are not kept by the browser where the service saves them into src/.
export function unsaved() {
  return files.some((file) => file.editor.text() !== file.saved);
}

// A file's button is marked while its text is not the one the page last read from src/.
export function showEdited(file) {
  file.button.classList.toggle('edited', file.editor.text() !== file.saved);
}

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

// Scrolls the source panel, where needed, to show lines `from` to `to` of a file.
export function reveal(file, from, to = from) {
  const first = file.editor.lineBox(from);
  const last = file.editor.lineBox(to);
  const top = first.top;
  const bottom = Math.min(last.top + last.height, top + sourceView.clientHeight);
  if (top < sourceView.scrollTop || bottom > sourceView.scrollTop + sourceView.clientHeight) {
    sourceView.scrollTop = top - sourceView.clientHeight / 4;
  }
}

// The callback `name` shown: its definition scrolled into view, if a file has it.
export function revealCallback(name) {
  const found = name && definition(name);
  if (found) {
    reveal(found.file, found.from, found.to);
  }
}

// Marks what the last event ran (`traced`: its event, the callbacks it ran, the one chosen);
// `revealed`, a callback to scroll into view. The panel scrolls once an event, to its first
// callback: the marks of the others stay where they are.
export function mark({ event, ran, shown }, revealed) {
  const ranges = new Map(files.map((file) => [file, []]));
  ran.forEach((name, i) => {
    const found = definition(name);
    if (found) {
      ranges.get(found.file).push({ ...found, file: undefined, step: i + 1 });
    }
  });
  if (shown) {
    const found = definition(shown);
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
  ranView.textContent = event === null ? '' : `Last event, ${event}: ` +
    ran.map((name, i) => `${i + 1} ${name}`).join(', then ');
  ranView.title = ranView.textContent;
  revealCallback(revealed);
}

// The files read and shown, editable where they can be run; without the service, each with
// the edit the browser kept of it.
export async function showSource() {
  // Asked meanwhile, so that the help under the files comes with them.
  const asked = service ? false : secretWanted();
  let read;
  if (service) {
    read = (await call('edit/files', {})).files;
  } else {
    const names = (await text('source/files.txt')).split('\n').filter(Boolean);
    const all = await Promise.all(names.map((name) => text('source/' + name)));
    read = Object.fromEntries(names.map((name, i) => [name, all[i]]));
  }
  sourceView.textContent = '';
  const list = document.getElementById('files');
  list.textContent = '';
  files = Object.entries(read).map(([name, saved]) => {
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
    const shown = (!service && editing && keptText(name)) || saved;
    file.editor = SourceEditor.create(place, {
      name, text: shown, readOnly: !editing,
      changed: () => {
        showEdited(file);
        if (!service) {
          keep(name, file.editor.text(), file.saved);
        }
      },
    });
    button.classList.toggle('edited', shown !== saved);
    button.addEventListener('click', () => {
      sourceView.scrollTop = heading.offsetTop;
      file.editor.view.focus();
    });
    return file;
  });
  document.getElementById('edit').hidden = !editing;
  document.getElementById('save').hidden = !service;
  secretMissing = await asked;
  document.getElementById('edit-help').textContent = editHelp();
}

// Whether tools/page serves the page to a browser that has not opened its address.
let secretMissing = false;

// What the buttons under the files do here, or why the files are only to read.
export function editHelp() {
  if (service) {
    return 'Run (Ctrl+Enter) compiles the edits and starts them in the window; Save writes ' +
      'them into src/, Reset brings back those of src/.';
  }
  const address = 'open the address that tools/page printed when it started (with its ' +
    'secret): its compile service answers only that browser';
  // Short: the panel above it keeps the room. The buttons' titles say the rest.
  if (editing) {
    return 'Your edits stay in this browser until Reset.' +
      (secretMissing ? ` To save them into src/, ${address}.` : '');
  }
  if (secretMissing) {
    return `To edit these files and run them here, ${address}.`;
  }
  return `This browser cannot compile the files here: ${lack}. They are shown to read; on a ` +
    'desktop, tools/run builds and runs them.';
}

export function sourceFailed(error) {
  sourceView.textContent = `The program's source could not be loaded (${error.message}).`;
}

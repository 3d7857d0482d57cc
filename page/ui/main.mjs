// SPDX-License-Identifier: MIT
// The page around the program: the trace, grouped by the event that caused its lines, with
// the calls; the program's files in an editor with the callbacks the last event ran marked;
// what to try, the controls, and the status, failures said in words. The files are edited and
// run in the window in place of the program running: compiled by the compile service where it
// serves the page (tools/page), which saves them too, and in the browser elsewhere, which
// keeps the edits. Bundled into ui.js, which runs before index.js: the program's module is
// there when emscripten's code looks for it.
import { loadCore } from './core.mjs';
import { builtLast, setUpEdits } from './edits.mjs';
import { setUpInput } from './input.mjs';
import { readWith, setUpPanel, traced } from './panel.mjs';
import { showSettings } from './settings.mjs';
import { fail, hasFailed, startEdited, startProgram, windowCanvas } from './program.mjs';
import { files, mark, reveal, revealCallback, showSource, sourceFailed } from './source.mjs';
import { tick } from './tries.mjs';

setUpPanel({
  // The source is scrolled to each event's first callback, but for the start of a program
  // that Run started: the learner is where they were editing.
  called: (name, args, first) => {
    tick(name, args);
    mark(traced, first && !(traced.again && traced.starting) && name);
  },
  chosen: (name) => {
    mark(traced, false);
    revealCallback(name);
  },
});
setUpEdits();
if (startProgram()) {
  // Loaded as the program starts: its first lines wait for it.
  loadCore().then(readWith, (error) => {
    readWith(null);
    fail(`The page could not load its trace reader (trace.js and trace.wasm): ${error.message}. ` +
      'Build the page again and reload it.');
  });
  showSource().catch(sourceFailed);
}
setUpInput();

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
document.getElementById('restart').addEventListener('click', () => {
  const build = builtLast();
  if (build === null) {
    location.reload();
  } else {
    startEdited(build, showSettings).catch((error) => fail(`The program could not start again: ${error.message}.`));
  }
});

// What drives the page from outside (its tests, the tools in browser/) reads the editors and
// scrolls to a line as the page itself does.
Object.defineProperties(globalThis, {
  files: { get: () => files },
  reveal: { value: reveal },
});

// Keys go to the window from the start.
if (!hasFailed()) {
  windowCanvas().focus({ preventScroll: true });
}

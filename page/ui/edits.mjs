// SPDX-License-Identifier: MIT
// Run, Reset and Save, where the compile service serves the page: the edited files compiled
// and started in the window, brought back from src/, or written into it. Each takes first what
// changed in src/ meanwhile (outside.mjs); Save overwrites no file changed there unseen.
import { holding, lookOutside, readOutside, watchOutside } from './outside.mjs';
import { startEdited, windowCanvas } from './program.mjs';
import { call, editing } from './requests.mjs';
import { showSettings } from './settings.mjs';
import { files, reveal, showEdited, texts, unsaved } from './source.mjs';

const buildView = document.getElementById('build');

function tell(text, outcome) {
  buildView.textContent = text;
  buildView.dataset.outcome = outcome;
}

// After Run the window and the trace are on screen (on a phone the learner edits far below
// them), the page scrolled no further than it takes.
function showWindowAndTrace() {
  const [view, trace] = ['view', 'console']
    .map((id) => document.getElementById(id).getBoundingClientRect());
  const top = Math.min(view.top, trace.top);
  const bottom = Math.max(view.bottom, trace.bottom);
  if (bottom - top <= innerHeight) {
    scrollBy(0, top < 0 ? top : Math.max(0, bottom - innerHeight));
  } else if (view.top < 0 || view.bottom > innerHeight) {
    scrollBy(0, view.top);
  }
}

// Run: the edited files compiled; on success the new program starts in the window, on
// failure the errors are shown at their lines and the program running goes on.
let compiling = false;
let lastBuild = null;
// The build that Run started last (its number and settings), or null.
export const builtLast = () => lastBuild;

async function runEdited() {
  if (!editing || compiling) {
    return;
  }
  compiling = true;
  for (const file of files) {
    file.editor.showErrors([]);
  }
  tell('Compiling the edited files…', 'building');
  try {
    await lookOutside();
    const answer = await call('edit/run', { files: texts() });
    if (answer.built) {
      showSettings(answer.settings);
      await startEdited(answer);
      showWindowAndTrace();
      lastBuild = answer;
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
    compiling = false;
    // How many runs have ended: what the tests wait for.
    buildView.dataset.runs = String(Number(buildView.dataset.runs ?? 0) + 1);
  }
}

async function reset() {
  try {
    const { files: saved } = await call('edit/files', {});
    for (const file of files) {
      file.saved = saved[file.name];
      file.editor.setText(file.saved);
      file.editor.showErrors([]);
    }
    readOutside(saved);
    tell('The files are as they are in src/.', 'reset');
  } catch (error) {
    tell(`The files of src/ could not be read: ${error.message}.`, 'failed');
  }
}

// Save: the files edited here, each with its text as the page last read it from src/, which
// the service holds to the file's text now: one changed there since is not overwritten, and
// nothing is saved.
async function save() {
  try {
    await lookOutside();
    const edited = files.filter((file) => file.editor.text() !== file.saved);
    const given = Object.fromEntries(edited.map((file) => [file.name, file.editor.text()]));
    const base = Object.fromEntries(edited.map((file) => [file.name, file.saved]));
    const { saved } = await call('edit/save', { files: given, base });
    for (const file of edited) {
      file.saved = given[file.name];
      showEdited(file);
    }
    tell(saved.length ? `Saved into src/: ${saved.join(', ')}.`
      : 'Nothing to save: the files are as they are in src/.', 'saved');
  } catch (error) {
    await lookOutside();
    tell(`The files could not be saved: ${error.message.replace(/\.$/, '')}.` +
      (holding() ? ' Choose above which text of each file to keep, then Save again.' : ''),
    'failed');
  }
}

export function setUpEdits() {
  document.getElementById('run').addEventListener('click', runEdited);
  // Ctrl+Enter runs from anywhere but the window, whose keys are the program's.
  window.addEventListener('keydown', (event) => {
    if (editing && event.key === 'Enter' && (event.ctrlKey || event.metaKey) &&
        event.target !== windowCanvas()) {
      event.preventDefault();
      event.stopPropagation();
      runEdited();
    }
  }, true);
  document.getElementById('reset').addEventListener('click', reset);
  document.getElementById('save').addEventListener('click', save);
  if (editing) {
    watchOutside((text) => tell(text, 'reloaded'));
  }
  // Leaving the page (or loading it anew) with edits not saved asks first.
  window.addEventListener('beforeunload', (event) => {
    if (unsaved()) {
      event.preventDefault();
      event.returnValue = '';
    }
  });
}

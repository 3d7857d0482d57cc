// SPDX-License-Identifier: MIT
// Run, Reset, Save and Download. Run compiles the edited files, through the compile service
// where it serves the page, in the browser elsewhere, and starts them in the window; Reset
// brings back the files of src/ (or those the page was built with); Save writes them into
// src/ (with the service); Download gives them as a zip. With the service, each takes first
// what changed in src/ meanwhile (outside.mjs), and Save overwrites no file changed there unseen.
import { compile, editing } from './compiler.mjs';
import { download } from './download.mjs';
import { keep } from './kept.mjs';
import { holding, lookOutside, readOutside, watchOutside } from './outside.mjs';
import { startEdited, windowCanvas } from './program.mjs';
import { call, service, text } from './requests.mjs';
import { showSettings } from './settings.mjs';
import { editHelp, files, reveal, showEdited, texts, unsaved } from './source.mjs';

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
// The build that Run started last, or null.
export const builtLast = () => lastBuild;

// The compiler's answer, from the service or from the browser; `build` is what starts it.
async function compiled(edited) {
  if (service) {
    const answer = await call('edit/run', { files: edited });
    return { ...answer, build: { number: answer.build, settings: answer.settings } };
  }
  const answer = await compile(edited, (percent) => tell(percent < 100
    ? `Loading the compiler, on the first Run only: ${percent}%…`
    : 'Compiling the edited files…', 'building'));
  return { ...answer, build: { wasm: answer.wasm } };
}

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
    const answer = await compiled(texts());
    if (answer.unavailable) {
      document.getElementById('run').disabled = true;
      document.getElementById('edit-help').textContent = editHelp();
      tell(`The files cannot be compiled here: ${answer.unavailable}. The program that was ` +
        'running goes on.', 'unavailable');
    } else if (answer.built) {
      await startEdited(answer.build, showSettings);
      showWindowAndTrace();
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
    compiling = false;
    // How many runs have ended: what the tests wait for.
    buildView.dataset.runs = String(Number(buildView.dataset.runs ?? 0) + 1);
  }
}

// The files of src/ from the service, or as the page was built.
async function original() {
  if (service) {
    return (await call('edit/files', {})).files;
  }
  const read = await Promise.all(files.map((file) => text(`source/${file.name}`)));
  return Object.fromEntries(files.map((file, i) => [file.name, read[i]]));
}

async function reset() {
  try {
    const saved = await original();
    for (const file of files) {
      file.saved = saved[file.name];
      file.editor.setText(file.saved);
      file.editor.showErrors([]);
      keep(file.name, file.saved, file.saved);
    }
    if (service) {
      readOutside(saved);
    }
    tell(service ? 'The files are as they are in src/.'
      : 'The files are as the page was built with them.', 'reset');
  } catch (error) {
    tell(`The files could not be read: ${error.message}.`, 'failed');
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
  if (service) {
    watchOutside((text) => tell(text, 'reloaded'));
  }
  document.getElementById('download').addEventListener('click', () => {
    download(texts(), 'src.zip');
    tell('Downloaded src.zip: unpack it into src/ to build these files on a desktop.',
      'downloaded');
  });
  // Leaving the page (or loading it anew) with edits not saved into src/ asks first; without
  // the service the browser keeps them.
  window.addEventListener('beforeunload', (event) => {
    if (service && unsaved()) {
      event.preventDefault();
      event.returnValue = '';
    }
  });
}

// SPDX-License-Identifier: MIT
// The program running in the window: the module of its run, which takes its output to the
// trace panel; its start, its ending and its failures, said in the status in words; and the
// program built from the edited files, started in its place.
import { startRun, writeLine } from './panel.mjs';

const statusView = document.getElementById('status');
const frame = document.getElementById('window');
const restart = document.getElementById('restart');
const serveHint = 'serve the page with tools/page and open the address it prints.';
let canvas = document.getElementById('canvas');

// The window: a new canvas for each program started in it.
export const windowCanvas = () => canvas;
// The module of the program's run, the global that emscripten's code takes up.
export const running = () => globalThis.Module;
export const ended = () => document.body.dataset.exitStatus !== undefined;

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
export const hasFailed = () => failed;
export function fail(message) {
  if (!failed && !ended()) {
    failed = true;
    // Input reaches the program no more (page.js).
    running().stopped = true;
    statusView.textContent = message;
    document.body.dataset.failed = 'true';
    endControls();
  }
}

const windowControls = '#sizes button, #touch button';
function endControls() {
  for (const button of document.querySelectorAll(windowControls)) {
    button.disabled = true;
  }
  restart.focus();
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
      if (module === running()) {
        writeLine(line);
      }
    },
    // The emulation's notices, where they come this way, are dropped as above.
    printErr: (line) => {
      if (module === running()) {
        console.warn(line);
      }
    },
    onRuntimeInitialized: () => {
      if (module === running() && !failed) {
        statusView.textContent = 'Running.';
      }
    },
    onAbort: (what) => {
      if (module !== running()) {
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
      if (module !== running()) {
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

// The page's own program, which index.js starts with this module. What stops it before it
// starts is told before the toolkit trips on it; it is then not loaded at all. Resolves to
// whether it starts.
export function startProgram() {
  globalThis.Module = programModule();
  if (location.protocol === 'file:') {
    fail('This page is opened from a file, and a browser runs no program from there: ' +
         serveHint);
  } else if (!document.createElement('canvas').getContext('webgl')) {
    fail('This browser gives the page no WebGL, which the program draws with. Turn on WebGL ' +
         '(hardware acceleration) in the browser\'s settings, or open the page in another browser.');
  }
  if (failed) {
    running().noInitialRun = true;
    running().instantiateWasm = () => ({});
  }
  return !failed;
}

// The factory of programs built in the browser (compiler/host.js), loaded once.
let host = null;
let library = null;

// A script beside the page, loaded; resolves to the factory it defines.
function factory(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onerror = () => reject(new Error('the compiled program could not be loaded'));
    script.onload = () => {
      script.remove();
      resolve(createProgram);
    };
    document.body.append(script);
  });
}

// The program built from the edited files, started in the window in place of the one that
// runs (or ran): a new canvas, so that nothing of the old program's drawing state is left, and
// a mark in the panel where the new program's lines begin. A build of the compile service is
// { number, settings }; one of the browser's compiler, { wasm }: a side module of the host,
// which tells its settings as it starts. `showSettings` hears them; the exercises' checks
// probe the program's pictures with them (running().settings).
export async function startEdited(build, showSettings) {
  let create;
  if (build.wasm) {
    host ??= await factory('compiler/host.js').catch((error) => {
      host = null;
      throw error;
    });
    create = host;
  } else {
    create = await factory(`edit/program.js?build=${build.number}`);
    showSettings(build.settings);
  }
  running().end?.();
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
  for (const button of document.querySelectorAll(windowControls)) {
    button.disabled = false;
  }
  startRun('— started again, with the edited files —');
  statusView.textContent = 'Starting…';
  globalThis.Module = programModule();
  const module = running();
  if (build.wasm) {
    if (library) {
      URL.revokeObjectURL(library);
    }
    library = URL.createObjectURL(new Blob([build.wasm], { type: 'application/wasm' }));
    // Newer emscripten asks where the side module is too: its address is whole.
    module.locateFile = (path) => (path.startsWith('blob:') ? path : `compiler/${path}`);
    module.dynamicLibraries = [library];
    module.onSettings = (text) => {
      module.settings = JSON.parse(text);
      showSettings(module.settings);
    };
  } else {
    module.locateFile = (path) => `edit/${path}?build=${build.number}`;
    module.settings = build.settings;
  }
  create(module);
  canvas.focus({ preventScroll: true });
}

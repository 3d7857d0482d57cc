// The page around the program: the output panel with the calls, the program's source with the
// callback that ran last lit, the controls, and the status, failures said in words.
'use strict';

const consoleView = document.getElementById('console');
const sourceView = document.getElementById('source');
const statusView = document.getElementById('status');
const canvas = document.getElementById('canvas');
const frame = document.getElementById('window');
const restart = document.getElementById('restart');
const serveHint = 'serve the page with tools/web/run and open the address it prints.';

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
const callLine = /^(display|reshape|mouse|keyboard|special)\((.*)\)$/;

// The panel follows the newest line while it is scrolled to the bottom, and stays where the
// reader has scrolled it otherwise.
function atBottom(view) {
  return view.scrollTop + view.clientHeight >= view.scrollHeight - 2;
}

// One element a line, class "call" or "out", so that either kind can be styled or hidden;
// each keeps its newline, so the panel's text stays the output as written.
function writeLine(text) {
  const following = atBottom(consoleView);
  const line = document.createElement('span');
  const call = callLine.exec(text);
  line.className = call ? 'call' : 'out';
  line.textContent = text + '\n';
  consoleView.append(line);
  if (following) {
    consoleView.scrollTop = consoleView.scrollHeight;
  }
  if (call) {
    light(call[1]);
  }
}

// The callback that ran last, lit in the source and scrolled into the source panel's view.
function light(name) {
  for (const lit of sourceView.querySelectorAll('.lit')) {
    lit.classList.remove('lit');
  }
  const callback = sourceView.querySelector(`[data-callback="${name}"]`);
  if (callback) {
    callback.classList.add('lit');
    const top = callback.offsetTop;
    if (top < sourceView.scrollTop ||
        top + callback.offsetHeight > sourceView.scrollTop + sourceView.clientHeight) {
      sourceView.scrollTop = top - sourceView.clientHeight / 4;
    }
  }
}

// The program's files, copied beside the page when it is built. Each callback's definition,
// from its first line to the closing brace at the line's start, is marked by its name.
async function showSource() {
  const names = (await text('source/files.txt')).split('\n').filter(Boolean);
  const files = await Promise.all(names.map((name) => text('source/' + name)));
  sourceView.textContent = '';
  names.forEach((name, i) => {
    const heading = document.createElement('span');
    heading.className = 'file';
    heading.textContent = `// src/${name}\n`;
    sourceView.append(heading);
    let callback = null;
    for (const line of files[i].replace(/\n$/, '').split('\n')) {
      const start = /^void (display|reshape|mouse|keyboard|special)\([^;]*$/.exec(line);
      if (start) {
        callback = document.createElement('span');
        callback.className = 'callback';
        callback.dataset.callback = start[1];
        sourceView.append(callback);
      }
      (callback ?? sourceView).append(line + '\n');
      if (callback && line === '}') {
        callback = null;
      }
    }
    sourceView.append('\n');
  });
}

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

var Module = {
  canvas: canvas,
  // Each call is one whole line of the program's standard output.
  print: writeLine,
  // The emulation's notices, where they come this way, are dropped as above.
  printErr: (line) => console.warn(line),
  onRuntimeInitialized: () => {
    if (!failed) {
      statusView.textContent = 'Running.';
    }
  },
  onAbort: (what) => {
    const reason = String(what ?? 'unknown reason');
    fail(/wasm/i.test(reason)
      ? 'The program could not start: its code (index.wasm) could not be loaded. Build it and ' +
        serveHint
      : `The program was stopped: ${reason.replace(/\.$/, '')}. Start again; the browser's ` +
        'console has the details.');
  },
  onExit: (status) => {
    // The toolkit's ending shrinks the canvas away; the window's place keeps its size and
    // says what happened.
    const [width, height] = Module.windowSize ?? [canvas.width, canvas.height];
    frame.style.width = width + 2 + 'px';
    frame.style.height = height + 2 + 'px';
    frame.classList.add('ended');
    canvas.hidden = true;
    const ending = document.createElement('p');
    ending.id = 'ending';
    ending.textContent = `The program has ended with exit status ${status}.`;
    frame.append(ending);
    statusView.textContent = ending.textContent;
    document.body.dataset.exitStatus = String(status);
    endControls();
  },
};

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
// right button where the last press on the window was, keys as the canvas receives them.
for (const button of document.querySelectorAll('#touch button')) {
  button.addEventListener('click', () => {
    if (button.dataset.mouse) {
      const box = canvas.getBoundingClientRect();
      const at = Module.pressedAt ??
        { clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
      for (const type of ['mousedown', 'mouseup']) {
        canvas.dispatchEvent(new MouseEvent(type, {
          bubbles: true, cancelable: true, button: Number(button.dataset.mouse), ...at,
        }));
      }
      return;
    }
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

// What the panel shows, exactly: the calls with the output, or the output alone.
function shownText() {
  const lines = consoleView.classList.contains('without-calls')
    ? consoleView.querySelectorAll('.out') : consoleView.children;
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
});
restart.addEventListener('click', () => location.reload());

// Keys go to the window from the start.
if (!failed) {
  canvas.focus({ preventScroll: true });
}

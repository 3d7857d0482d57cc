// SPDX-License-Identifier: MIT
// The page's compiler, where no compile service serves the page: the learner's files built in
// the browser by clang in a Worker (compiler/worker.mjs, built as compiler/worker.js), loaded on the first Run only. What
// this browser lacks for it is said in words, and the page is then a lesson to read.
import { service } from './requests.mjs';

// The compiler takes about 1 GB while it compiles: a device that says it has less than twice
// that has not that much to give one page.
const neededMemory = 2;

// Why this browser cannot compile the files here, or null.
function lacking() {
  if (typeof WebAssembly !== 'object' || typeof Worker !== 'function') {
    return 'this browser has no WebAssembly or no Workers, which the page\'s compiler runs in';
  }
  // Chromium's rounded figure; other browsers tell none.
  const memory = navigator.deviceMemory;
  if (typeof memory === 'number' && memory < neededMemory) {
    return `this device has ${memory} GB of memory, and the page's compiler takes about 1 GB ` +
      'of it while it compiles';
  }
  return null;
}

export let lack = service ? null : lacking();
// Whether the files are edited and run here: with the service, or with the page's compiler.
export const editing = service || lack === null;

let worker = null;
let waiting = null;

function started() {
  worker = new Worker('compiler/worker.js', { type: 'module' });
  worker.onmessage = ({ data }) => {
    if (data.progress !== undefined) {
      waiting?.progress(data.progress);
    } else {
      const done = waiting;
      waiting = null;
      if (data.unavailable) {
        lack = data.unavailable;
        worker.terminate();
        worker = null;
      }
      done?.resolve(data.unavailable ? { unavailable: data.unavailable } : data.result);
    }
  };
  // A Worker that cannot start fails as a whole, saying nothing of why.
  worker.onerror = (event) => {
    event.preventDefault();
    lack = 'the page\'s compiler could not start: this browser has no module Workers, or ' +
      'the server gives compiler/worker.js a type other than text/javascript';
    worker.terminate();
    worker = null;
    const done = waiting;
    waiting = null;
    done?.resolve({ unavailable: lack });
  };
}

// Builds the files (name: text); resolves to the builder's result (builder.mjs), or to
// { unavailable } with the reason in words. `progress` hears how much of the compiler has
// loaded, in percent, on the first build.
export function compile(files, progress = () => {}) {
  if (lack !== null) {
    return Promise.resolve({ unavailable: lack });
  }
  if (!worker) {
    started();
  }
  return new Promise((resolve) => {
    waiting = { resolve, progress };
    worker.postMessage({ files });
  });
}

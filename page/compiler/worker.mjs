// SPDX-License-Identifier: MIT
// The page's compiler, in a module Worker of its own (bundled with the package's loader into
// compiler/worker.js): loaded on the first build (the compiler, its headers and compile.json,
// with progress told as they come), then each build of the
// learner's files answered with the side module or the errors. Messages in: { files }; out:
// { progress } while loading, then { result } or { unavailable } (what the browser lacks, in
// words) for each build.
import { commands } from '@yowasp/clang';
import { builder } from './builder.mjs';

let ready = null;

function text(path) {
  return fetch(path).then((response) => {
    if (!response.ok) {
      throw new Error(`compiler/${path}: ${response.status} ${response.statusText}`);
    }
    return response;
  });
}

async function load() {
  const config = await (await text('compile.json')).json();
  const [header, settings] = await Promise.all(['settings.h', 'settings.cpp']
    .map(async (name) => new Uint8Array(await (await text(name)).arrayBuffer())));
  const total = Object.values(config.bytes).reduce((sum, bytes) => sum + bytes, 0);
  let last = 0;
  // A command of none fetches and compiles the compiler's modules and headers, once.
  await commands['clang++'](null, {}, {
    fetchProgress: ({ doneLength }) => {
      const now = Math.round((100 * doneLength) / total);
      if (now !== last) {
        last = now;
        postMessage({ progress: Math.min(now, 100) });
      }
    },
  });
  return builder({ commands, config, page: { header, settings } });
}

// Why the compiler cannot run here, in words, for what loading it threw.
function unavailable(error) {
  if (error instanceof WebAssembly.CompileError || error instanceof WebAssembly.LinkError) {
    return 'this browser\'s WebAssembly cannot run the page\'s compiler ' +
      `(${error.message}); a current Chromium, Firefox or Safari can`;
  }
  if (error instanceof RangeError || /memory/i.test(String(error.message))) {
    return 'this browser could not give the page\'s compiler the memory it needs (about 1 GB)';
  }
  if (/mime|content-type/i.test(String(error.message))) {
    return `the server gives the compiler's code with the wrong type (${error.message}); ` +
      'it must serve .wasm files as application/wasm';
  }
  return `the page's compiler could not be loaded (${error.message})`;
}

// One thing at a time, in order: the builds, and the precompiled header after the first.
let queue = Promise.resolve();
let prepared = false;

async function answer(files) {
  let build;
  try {
    ready ??= load();
    build = await ready;
  } catch (error) {
    ready = null;
    postMessage({ unavailable: unavailable(error) });
    return;
  }
  try {
    const result = await build.build(files);
    // A copy of its own, which goes to the page without being copied again.
    const wasm = result.wasm?.slice();
    postMessage({ result: { ...result, wasm } }, wasm ? [wasm.buffer] : []);
  } catch (error) {
    postMessage({ unavailable: unavailable(error) });
    return;
  }
  if (!prepared) {
    prepared = true;
    queue = queue.then(() => build.prepare());
  }
}

onmessage = ({ data }) => {
  queue = queue.then(() => answer(data.files));
};

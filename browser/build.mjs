// SPDX-License-Identifier: MIT
// The page's build as the tests and tools see it: the program's settings (src/config.h) as the
// page was built with them, which the build writes beside the page (page/settings.cpp), so
// that these tests spell none of them; and the core built beside it (trace.js), which reads
// scripts and traces and probes pictures as the page does.
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const top = new URL('..', import.meta.url).pathname;
export const buildDirectory = process.env.GLUT_EVENTS_WEB_BUILD ?? join(top, 'build/web');

// A new scratch directory for a test's files, in the build tree beside the page's build, never
// in /tmp: its owner removes it when done.
export function scratchDirectory(prefix) {
  const parent = join(buildDirectory, '..', 'web-tests-scratch');
  mkdirSync(parent, { recursive: true });
  return mkdtempSync(join(parent, prefix));
}

const buildFirst = (file) => new Error(`no ${file}: build the page first (cmake --preset web ` +
  '&& cmake --build --preset web)');
function readBuilt(path) {
  try {
    return readFileSync(path, 'utf8');
  } catch (error) {
    if (error.code !== 'ENOENT') {
      throw error;
    }
    return null;
  }
}
const file = join(buildDirectory, 'settings.json');
// The settings as the build wrote them, for the core.
export const settingsText = readBuilt(file);
// Without a build, only the tests that use a setting fail, and they say why.
export const settings = settingsText === null ? new Proxy({}, {
  get() {
    throw buildFirst(file);
  },
}) : JSON.parse(settingsText);

// The core, loaded when first asked for. Under node it fetches no file: its code is given.
let core = null;
export function loadCore() {
  const script = join(buildDirectory, 'trace.js');
  core ??= import(pathToFileURL(script).href).then(({ default: createTrace }) =>
    createTrace({ wasmBinary: readFileSync(join(buildDirectory, 'trace.wasm')) }), (error) => {
    throw error.code === 'ERR_MODULE_NOT_FOUND' ? buildFirst(script) : error;
  });
  return core;
}

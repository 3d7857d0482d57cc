// SPDX-License-Identifier: MIT
// The program's settings (src/config.h) as the page under test was built with them: the build
// writes them beside the page (page/settings.cpp), so that these tests spell none of them.
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const top = new URL('..', import.meta.url).pathname;
export const buildDirectory = process.env.GLUT_EVENTS_WEB_BUILD ?? join(top, 'build/web');

// A new scratch directory for a test's files, in the build tree beside the page's build, never
// in /tmp: its owner removes it when done.
export function scratchDirectory(prefix) {
  const parent = join(buildDirectory, '..', 'web-tests-scratch');
  mkdirSync(parent, { recursive: true });
  return mkdtempSync(join(parent, prefix));
}

const file = join(buildDirectory, 'settings.json');
let read = null;
try {
  read = JSON.parse(readFileSync(file, 'utf8'));
} catch (error) {
  if (error.code !== 'ENOENT') {
    throw error;
  }
}
// Without a build, only the tests that use a setting fail, and they say why.
export const settings = read ?? new Proxy({}, {
  get() {
    throw new Error(`no ${file}: build the page first (cmake --preset web && ` +
      'cmake --build --preset web)');
  },
});

// SPDX-License-Identifier: MIT
// The exercises' patches (tests/exercises/NAME/*.patch), applied to the files' texts as the
// page's editors have them, for the tests that check them in the page.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const top = new URL('../..', import.meta.url).pathname;

export const patch = (name, file) =>
  readFileSync(join(top, 'tests/exercises', name, file), 'utf8');

// The files' texts with a unified diff of them applied.
export function patched(texts, diff) {
  const result = { ...texts };
  for (const part of diff.split(/^--- /m).slice(1)) {
    const name = /^\+\+\+ b\/src\/(\S+)/m.exec(part)[1];
    for (const hunk of part.split(/^@@.*\n/m).slice(1)) {
      // Git's lines about the next file (diff --git, index) are no part of the hunk.
      const body = hunk.replace(/\n$/, '').split('\n').filter((line) => /^[ +-]/.test(line));
      const old = body.filter((line) => !line.startsWith('+')).map((line) => line.slice(1));
      const now = body.filter((line) => !line.startsWith('-')).map((line) => line.slice(1));
      assert.ok(result[name].includes(old.join('\n')), `the patch does not apply to ${name}`);
      result[name] = result[name].replace(old.join('\n'), now.join('\n'));
    }
  }
  return result;
}

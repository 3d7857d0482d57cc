// SPDX-License-Identifier: MIT
// The host's exports: every symbol that the program's files and library.cpp, compiled as a
// side module would be, take from outside themselves. Writes the list of the host's link's
// EXPORTED_FUNCTIONS, and the plain names, which its DEFAULT_LIBRARY_FUNCS_TO_INCLUDE reads
// (emscripten makes some in JavaScript: OpenGL, GLU, GLUT, time, the page's exit) and the page's
// compiler checks a learner's program against.
//   node exports.mjs NM EXPORTS SYMBOLS OBJECT...
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';

const [nm, exportsFile, symbolsFile, ...objects] = process.argv.slice(2);
const defined = new Set();
const wanted = new Set();
for (const line of execFileSync(nm, ['--format=posix', ...objects], { encoding: 'utf8' })
  .split('\n')) {
  const [name, type] = line.trim().split(/\s+/);
  if (!type || name.endsWith(':')) {
    continue;
  }
  (type === 'U' ? wanted : defined).add(name);
}
// What the dynamic linker itself provides.
const linker = new Set(['__memory_base', '__stack_pointer', '__table_base',
  '__indirect_function_table']);
const symbols = [...wanted].filter((name) => !defined.has(name) && !linker.has(name)).sort();
writeFileSync(exportsFile, JSON.stringify(['_main', ...symbols.map((name) => `_${name}`)]));
writeFileSync(symbolsFile, JSON.stringify(symbols));

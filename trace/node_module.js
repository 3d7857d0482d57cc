// SPDX-License-Identifier: MIT
// Put at the top of trace.js, outside emscripten's code, by emscripten releases before 3.1.50
// alone: under node an ES module has no require or __dirname, which their code for node reads.
// Later releases make their own. In a browser there is no process, and these stay unset.
const nodeRequire = typeof process === 'object' && typeof process.versions?.node === 'string'
  ? (await import('node:module')).createRequire(import.meta.url) : undefined;
const require = nodeRequire;
const __dirname = nodeRequire &&
  nodeRequire('node:path').dirname(nodeRequire('node:url').fileURLToPath(import.meta.url));

// SPDX-License-Identifier: MIT
// Put at the top of trace.js, outside emscripten's code: under node, an ES module has no
// require or __dirname, which emscripten 3.1.6's code for node reads. Later releases declare
// their own inside theirs, and these are then unused. In a browser there is no process.
const nodeRequire = typeof process === 'object' && typeof process.versions?.node === 'string'
  ? (await import('node:module')).createRequire(import.meta.url) : undefined;
const require = nodeRequire;
const __dirname = nodeRequire &&
  nodeRequire('node:path').dirname(nodeRequire('node:url').fileURLToPath(import.meta.url));

// SPDX-License-Identifier: MIT
// The host's exports for the side modules it loads. Newer emscripten's dynamic linker looks a
// side module's imports up among the main module's own wasm imports alone, which hold only the
// JavaScript functions the host itself calls; those it exports for the side module (OpenGL,
// GLU, GLUT, exit) are added there under their C names. Older emscripten looks in Module too,
// and has no wasmImports.
if (typeof wasmImports !== 'undefined') {
  for (const name in Module) {
    if (name.charAt(0) === '_' && typeof Module[name] === 'function' &&
        !(name.slice(1) in wasmImports)) {
      wasmImports[name.slice(1)] = Module[name];
    }
  }
}

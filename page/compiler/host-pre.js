// SPDX-License-Identifier: MIT
// The host's exports for the side module it loads. Newer emscripten's dynamic linker looks a
// side module's imports up among the main module's own wasm imports alone, which hold only the
// JavaScript functions the host itself calls: those it exports for the side module (OpenGL,
// GLU, GLUT, exit) are added there under their C names before the side module loads, and so
// is the stack pointer where the host does not import it but defines it (emscripten 4 and
// later). Emscripten 6 runs main before a --post-js. Older emscripten looks in Module too, and
// has no wasmImports.
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  if (typeof wasmImports === 'undefined') {
    return;
  }
  if (!('__stack_pointer' in wasmImports)) {
    Object.defineProperty(wasmImports, '__stack_pointer', {
      get: () => wasmExports['__stack_pointer'],
      enumerable: true,
    });
  }
  for (const name in Module) {
    const symbol = name.slice(1);
    if (name.charAt(0) === '_' && typeof Module[name] === 'function' &&
        (!(symbol in wasmImports) || wasmImports[symbol].stub)) {
      wasmImports[symbol] = Module[name];
    }
  }
});

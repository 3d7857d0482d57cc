// SPDX-License-Identifier: MIT
// The program's exit(0) ends the program for real, as it does on a desktop: the runtime, which
// is kept alive past the toolkit's loop (page.js), is shut down (the toolkit's event listeners
// go with it), the page is told the status, and later input reaches nothing.
// Newer emscripten ends the runtime in exitJS, and its emscripten_force_exit calls exit in
// turn, so this exit clears the keep-alive and calls exitJS itself; older emscripten has no
// exitJS, and its emscripten_force_exit ends the runtime without calling exit.
const endsInExitJS = '$exitJS' in LibraryManager.library;
mergeInto(LibraryManager.library, endsInExitJS ? {
  exit__deps: ['$exitJS', '_emscripten_runtime_keepalive_clear', '$runtimeKeepalivePush'],
  exit: function (status) {
    __emscripten_runtime_keepalive_clear();
    exitJS(status);
  },
} : {
  exit__deps: ['emscripten_force_exit', '$runtimeKeepalivePush'],
  exit: function (status) {
    _emscripten_force_exit(status);
  },
});

// The program's exit(0) ends the program for real, as it does on a desktop: the runtime, which
// is kept alive past the toolkit's loop (page.js), is shut down (the toolkit's event listeners
// go with it), the page is told the status, and later input reaches nothing.
mergeInto(LibraryManager.library, {
  exit__deps: ['emscripten_force_exit'],
  exit: function (status) {
    _emscripten_force_exit(status);
  },
});

// What the page needs of the running program beyond what the toolkit gives it.

// A window system, after a resize, reports the new size (reshape) and then asks for the
// window to be painted (display). The browser's toolkit does only the first; the page does
// the second, as the toolkit's own repaint.
Module['resizeWindow'] = function (width, height) {
  if (ABORT) {
    return;
  }
  Browser.setCanvasSize(width, height);
  _glutPostRedisplay();
};

// The toolkit's loop returns to the browser at once; the runtime must outlive that, until the
// program calls exit.
runtimeKeepaliveCounter++;

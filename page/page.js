// SPDX-License-Identifier: MIT
// What the page needs of the running program beyond what the toolkit gives it: a window's
// rules for input, and the repaint a window system does after a resize.
// Written in the JavaScript that the optimiser of the oldest emscripten here still reads: no
// destructuring in loops, no optional chaining.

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

// The toolkit's ending shrinks the canvas to one pixel; the page keeps the window's last size
// to show the ending in its place.
Browser.resizeListeners.push((width, height) => {
  Module['windowSize'] = [width, height];
});

// The toolkit's loop returns to the browser at once; the runtime must outlive that, until the
// program calls exit (exit.js).
runtimeKeepalivePush();

// Input as a window gets it. The toolkit listens on the whole page, so on its own it takes a
// release or a wheel notch anywhere, and keys wherever the focus is; and the browser runs its
// wheel and touch listeners there unable to stop scrolling. These listeners come first (the
// toolkit adds its own in glutInit, after this file has run) and hand to the toolkit's own
// handlers, in a listener that may stop the browser's action, only what a window would get.
(function () {
  const canvas = Module['canvas'];
  // Once the program has ended or failed, input reaches it no more.
  for (const name of ['onExit', 'onAbort']) {
    const handler = Module[name];
    Module[name] = function () {
      Module['stopped'] = true;
      if (handler) {
        handler.apply(null, arguments);
      }
    };
  }
  // The toolkit's handlers are the page's to call: those that the toolkit's own listeners
  // would call do nothing, so that an event not for the window goes on to where it is for
  // (the editor beside the window gets its keys, presses and moves).
  const toolkit = {};
  for (const name of ['onKeydown', 'onKeyup', 'onMousemove', 'onMouseButtonDown',
    'onMouseButtonUp', 'onMouseWheel', 'touchHandler']) {
    toolkit[name] = GLUT[name];
    GLUT[name] = function () {};
  }
  // A program that a factory starts (the edit build, under emscripten 6) has already run
  // glutInit before this file: the toolkit's listeners then hold its handlers themselves, and
  // are taken away.
  const registered = {
    keydown: 'onKeydown', keyup: 'onKeyup', mousemove: 'onMousemove',
    mousedown: 'onMouseButtonDown', mouseup: 'onMouseButtonUp', mousewheel: 'onMouseWheel',
    DOMMouseScroll: 'onMouseWheel', touchmove: 'touchHandler', touchstart: 'touchHandler',
    touchend: 'touchHandler',
  };
  for (const type in registered) {
    window.removeEventListener(type, toolkit[registered[type]], true);
  }
  // Nor does the toolkit hear of the browser window's resizes then (see "resize" below).
  window.removeEventListener('resize', GLUT.onResize, true);
  // When the page starts an edited program in this one's place, nothing of this one is left
  // to take input or to draw.
  const listening = new AbortController();
  Module['end'] = function () {
    Module['stopped'] = true;
    listening.abort();
    // A redraw already asked for is not done.
    ABORT = true;
  };
  // The buttons held since a press on the canvas: until all are up, the release of each
  // reaches the program wherever it happens, as under X's grab of the pointer.
  let held = 0;

  // A page point in window pixels; and the last one over the window, which the page's key
  // buttons report (a tap on them is not over the window).
  function place(point) {
    const box = canvas.getBoundingClientRect();
    return { x: point.clientX - box.left, y: point.clientY - box.top };
  }
  function note(point) {
    const at = place(point);
    if (at.x >= 0 && at.y >= 0 && at.x < canvas.width && at.y < canvas.height) {
      Module['pointerInWindow'] = at;
    }
  }

  function listen(type, take, stop) {
    window.addEventListener(type, (event) => {
      if (stop) {
        event.stopImmediatePropagation();
      }
      if (!Module['stopped'] && !ABORT) {
        take(event);
      }
    }, { capture: true, passive: false, signal: listening.signal });
  }

  listen('mousedown', (event) => {
    if (event.target !== canvas) {
      return;
    }
    held |= 1 << event.button;
    Module['pressedAt'] = place(event);
    // The toolkit stops the browser's own handling of the press, the focus included.
    canvas.focus({ preventScroll: true });
    toolkit.onMouseButtonDown(event);
  });
  listen('mouseup', (event) => {
    const button = 1 << event.button;
    if ((held & button) === 0) {
      return;
    }
    held &= ~button;
    toolkit.onMouseButtonUp(event);
  });
  // The toolkit calls the motion callbacks with the place the pointer has left, where a window
  // system gives the one it has come to. Its handler is given the new place as the one left,
  // and reads the event as a move away from it; the new place is then kept.
  const calculate = Browser.calculateMouseEvent;
  function moved(event) {
    const lastX = Browser.mouseX;
    const lastY = Browser.mouseY;
    calculate(event);
    const x = Browser.mouseX;
    const y = Browser.mouseY;
    // A move to where the pointer is already calls nothing, as the toolkit has it.
    if (x === lastX && y === lastY) {
      return;
    }
    Browser.calculateMouseEvent = function () {
      Browser.mouseX = Browser.mouseY = NaN;
    };
    try {
      toolkit.onMousemove(event);
    } finally {
      Browser.calculateMouseEvent = calculate;
      Browser.mouseX = x;
      Browser.mouseY = y;
    }
  }
  // The pointer's place, which key calls report, follows it everywhere, as in a window's
  // coordinates on a desktop.
  listen('mousemove', (event) => {
    note(event);
    moved(event);
  });
  // The right button belongs to the program, not to the browser's menu. The toolkit has no
  // listener for the menu: this one need not keep the event from it.
  window.addEventListener('contextmenu', (event) => {
    if (event.target === canvas || held !== 0) {
      event.preventDefault();
    }
  }, { capture: true, signal: listening.signal });
  // The standard wheel event; the toolkit's own older kinds reach nothing.
  listen('wheel', (event) => {
    if (event.target === canvas) {
      toolkit.onMouseWheel(event);
      event.preventDefault();
    }
  });
  // Newer emscripten's toolkit calls reshape when the browser window is resized, though the
  // canvas keeps its size: a desktop window is not reshaped when the screen around it changes.
  listen('resize', () => {}, true);
  // A touch on the canvas is the mouse's left button there, made into mouse events by the
  // toolkit's own handler; it neither scrolls nor zooms the page. One finger is the mouse:
  // others touching meanwhile are ignored, as a second mouse would be.
  let finger = null;
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    listen(type, (event) => {
      if (event.target !== canvas) {
        return;
      }
      event.preventDefault();
      const touch = event.changedTouches[0];
      if (type === 'touchstart' && finger === null) {
        finger = touch.identifier;
      } else if (touch.identifier !== finger) {
        return;
      }
      if (type === 'touchend' || type === 'touchcancel') {
        finger = null;
      }
      note(touch);
      toolkit.touchHandler(event);
    });
  }
  // Keys go where the focus is: to the canvas, every key but Tab, which moves the focus on.
  const keyHandlers = { keydown: 'onKeydown', keyup: 'onKeyup' };
  for (const type in keyHandlers) {
    listen(type, (event) => {
      if (event.target === canvas && event.key !== 'Tab') {
        toolkit[keyHandlers[type]](event);
        event.preventDefault();
      }
    });
  }
})();

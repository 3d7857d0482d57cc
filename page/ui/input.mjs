// SPDX-License-Identifier: MIT
// The window's controls: the sizes it can take, the buttons for what a touch screen lacks,
// and the keys given back to the window after a click on one of the page's own controls.
import { ended, hasFailed, running, windowCanvas } from './program.mjs';

const frame = document.getElementById('window');

// Sizes wider than the page has room for are not offered.
export function offerSizes() {
  const room = document.documentElement.clientWidth - 2 * frame.getBoundingClientRect().left;
  for (const button of document.querySelectorAll('#sizes button')) {
    button.hidden = Number(button.dataset.size.split('x')[0]) + 2 > room;
  }
}

function setUpSizes() {
  offerSizes();
  // Before page.js's listener, which keeps the browser window's resizes from the toolkit.
  window.addEventListener('resize', offerSizes, true);
  for (const button of document.querySelectorAll('#sizes button')) {
    button.addEventListener('click', () => {
      const [width, height] = button.dataset.size.split('x').map(Number);
      running().resizeWindow(width, height);
    });
  }
}

// What a touch screen lacks, sent to the window as a keyboard or a mouse would send it: the
// right button where the last press on the window was, keys as the canvas receives them with
// the pointer where it last was over the window (the tap on the button is not there). The
// toolkit reads an event's page position, which a made-up event has only with its view.
function inWindow(place) {
  const box = windowCanvas().getBoundingClientRect();
  return place ? { clientX: box.left + place.x, clientY: box.top + place.y }
    : { clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
}

function setUpTouch() {
  for (const button of document.querySelectorAll('#touch button')) {
    button.addEventListener('click', () => {
      const canvas = windowCanvas();
      if (button.dataset.mouse) {
        const at = inWindow(running().pressedAt);
        for (const type of ['mousedown', 'mouseup']) {
          canvas.dispatchEvent(new MouseEvent(type, {
            bubbles: true, cancelable: true, view: window, button: Number(button.dataset.mouse),
            ...at,
          }));
        }
        return;
      }
      canvas.dispatchEvent(new MouseEvent('mousemove', {
        bubbles: true, cancelable: true, view: window, ...inWindow(running().pointerInWindow),
      }));
      for (const type of ['keydown', 'keyup']) {
        const event = new KeyboardEvent(type, {
          bubbles: true, cancelable: true, key: button.dataset.key, code: button.dataset.key,
        });
        // The toolkit reads the older key code, which a page cannot give a key event it makes.
        Object.defineProperty(event, 'keyCode', { value: Number(button.dataset.code) });
        canvas.dispatchEvent(event);
      }
    });
  }
}

// A click with the pointer on one of the page's own controls gives the keys back to the
// window, where the learner was; from the keyboard, the focus stays where it was put. After
// the control's own handler: it may have ended the program.
function setUpFocus() {
  let pointing = false;
  window.addEventListener('pointerdown', () => { pointing = true; }, true);
  // The page's own key events, which its key buttons send, are not the keyboard's.
  window.addEventListener('keydown', (event) => { pointing &&= !event.isTrusted; }, true);
  const ownControls = '#sizes button, #touch button, #output .controls button, #show-calls';
  for (const type of ['click', 'change']) {
    window.addEventListener(type, (event) => {
      if (pointing && event.target.closest?.(ownControls) && !hasFailed() && !ended()) {
        windowCanvas().focus({ preventScroll: true });
      }
    });
  }
}

export function setUpInput() {
  setUpSizes();
  setUpTouch();
  setUpFocus();
}

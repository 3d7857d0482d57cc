// SPDX-License-Identifier: MIT
// The replay scripts' pointer buttons, X's numbers, as the browser's: for the page's exercises,
// which make the events, and for browser/tour.mjs, which drives the browser's own input.

// X's buttons 1 to 3 are the left, middle and right one, 8 and 9 back and forward; in this
// order they are the browser's buttons 0 to 4.
const buttonNames = ['left', 'middle', 'right', 'back', 'forward'];
const fromX = { 1: 0, 2: 1, 3: 2, 8: 3, 9: 4 };

// The browser's input for X's button `number`: a button ({ button, name }), or for 4 to 7 a
// notch of the wheel, up, down, left or right ({ wheel: { deltaX, deltaY } }), which has no
// release in a browser.
export function browserButton(number) {
  if (number >= 4 && number <= 7) {
    const delta = number % 2 === 0 ? -100 : 100;
    return { wheel: number <= 5 ? { deltaX: 0, deltaY: delta } : { deltaX: delta, deltaY: 0 } };
  }
  if (!(number in fromX)) {
    throw new Error(`no button ${number} in a browser`);
  }
  return { button: fromX[number], name: buttonNames[fromX[number]] };
}

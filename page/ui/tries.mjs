// SPDX-License-Identifier: MIT
// What to try, under the window: each thing ticked as the learner does it.

const tries = Object.fromEntries(Array.from(document.querySelectorAll('#try li'),
  (item) => [item.dataset.step, item]));
const done = (step) => tries[step].classList.add('done');
let clicks = 0;

// The count shown, at most the clicks wanted; whether they have all been made.
function countClicks() {
  const wanted = Number(tries.clicks.dataset.wanted);
  clicks = Math.min(clicks, wanted);
  tries.clicks.querySelector('.count').textContent = String(clicks);
  return clicks === wanted;
}

// A call the toolkit made, in GLUT's names, with its arguments as the trace writes them.
export function tick(name, [first, second]) {
  if (name === 'mouse' && first === 'GLUT_LEFT_BUTTON' && second === 'GLUT_DOWN') {
    clicks += 1;
    if (countClicks()) {
      done('clicks');
    }
  } else if (name === 'mouse' && first === 'GLUT_RIGHT_BUTTON' && second === 'GLUT_DOWN') {
    done('right');
  } else if (name === 'special' && first === 'GLUT_KEY_UP') {
    done('up');
  } else if (name === 'keyboard' && first === '27') {
    done('escape');
  }
}

// The clicks wanted follow the program's point limit.
export function wantClicks(wanted) {
  tries.clicks.dataset.wanted = String(wanted);
  tries.clicks.classList.toggle('done', countClicks());
}

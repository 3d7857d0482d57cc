// SPDX-License-Identifier: MIT
// The page's binding of the core (build/web/trace.js and trace.wasm), loaded in node as an ES
// module: each function on a few cases, in the shapes the page codes against.
//   GLUT_EVENTS_WEB_BUILD=build/default/web node --test tests/trace_binding.test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

const web = process.env.GLUT_EVENTS_WEB_BUILD;
assert.ok(web, 'GLUT_EVENTS_WEB_BUILD names the web build');
const { default: createTrace } = await import(join(web, 'trace.js'));
// Under node, emscripten 3.1.6 fetches no file: the wasm is given.
const trace = await createTrace({ wasmBinary: readFileSync(join(web, 'trace.wasm')) });
const settings = readFileSync(join(web, 'settings.json'), 'utf8');
const { dotSize } = JSON.parse(settings);

// A window of black, with red squares of the dot's size where a scene's points are drawn,
// top row first, as a canvas gives it; y of a point counts up from the bottom.
function picture(width, height, points, dot = dotSize) {
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 3; i < rgba.length; i += 4) {
    rgba[i] = 255;
  }
  const half = Math.trunc(dot / 2);
  for (const [x, y] of points) {
    for (let j = y - half; j < y - half + dot; j++) {
      for (let i = x - half; i < x - half + dot; i++) {
        rgba[((height - 1 - j) * width + i) * 4] = 255;
      }
    }
  }
  return rgba;
}

test('parseScript gives every command, or the first line that is none', () => {
  const script = 'click 40 250\r\n# note\r\npress right 1 2\nwheel down\nkey F1\ntype A,\n' +
    'resize 200 100\nshot one.png\nmove 3 4';
  assert.deepEqual(JSON.parse(trace.parseScript('\ufeff' + script, 'one.txt')), {
    commands: [
      { kind: 'click', text: 'click 40 250', line: 1, button: 1, x: 40, y: 250 },
      { kind: 'press', text: 'press right 1 2', line: 3, button: 3, x: 1, y: 2 },
      { kind: 'wheel', text: 'wheel down', line: 4, button: 5 },
      { kind: 'key', text: 'key F1', line: 5,
        keys: [{ name: 'F1', code: 'F1', keyCode: 112, shift: false, text: '' }] },
      { kind: 'type', text: 'type A,', line: 6, keys: [
        { name: 'A', code: 'KeyA', keyCode: 65, shift: true, text: 'A' },
        { name: 'comma', code: 'Comma', keyCode: 188, shift: false, text: ',' }] },
      { kind: 'resize', text: 'resize 200 100', line: 7, x: 200, y: 100 },
      { kind: 'shot', text: 'shot one.png', line: 8, file: 'one.png' },
      { kind: 'move', text: 'move 3 4', line: 9, x: 3, y: 4 },
    ],
  });
  assert.deepEqual(JSON.parse(trace.parseScript('click 1 1\nshot ../up.png\n', 'two.txt')),
    { error: 'two.txt:2: expected `shot NAME.png` with a plain file name: no \'/\', not ' +
      'starting with \'-\', found "shot ../up.png"' });
  assert.deepEqual(JSON.parse(trace.parseScript('key\tNoSuchKey\x1b', 'three.txt')),
    { error: 'three.txt:1: expected `key NAME` with an X keysym name such as Up, F1, Shift_L ' +
      'or Escape, found "key\\tNoSuchKey\\x1b"' });
});

test('readCall takes a call line apart, and nothing else', () => {
  assert.deepEqual(JSON.parse(trace.readCall('mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 40, 250)')),
    { name: 'mouse', args: ['GLUT_LEFT_BUTTON', 'GLUT_DOWN', '40', '250'] });
  assert.deepEqual(JSON.parse(trace.readCall("keyboard(',', 10, 20)")),
    { name: 'keyboard', args: ["','", '10', '20'] });
  assert.deepEqual(JSON.parse(trace.readCall('display()')), { name: 'display', args: [] });
  assert.equal(JSON.parse(trace.readCall('display() called...')), null);
});

const catalogue = readFileSync(new URL('../exercises/catalogue.txt', import.meta.url), 'utf8');

test('catalogue lists the exercises in order, or says what is wrong', () => {
  const listed = JSON.parse(trace.catalogue(catalogue));
  assert.equal(listed[0].name, 'release');
  assert.equal(listed[0].summary, 'say when the left button comes up');
  assert.deepEqual(JSON.parse(trace.catalogue('exercise one\nhint any h\n')),
    { error: 'catalogue.txt:1: expected a summary of `exercise one`, found "exercise one"' });
});

test('checkExercise gives the desktop checker\'s verdict, pictures included', () => {
  const expected = '# start\nreshape() called...\ndisplay() called...\n# click 40 250\n' +
    '40 250 -> 40 50\ndisplay() called...\n# shot one.png\n# wrote one.png (300 x 300)\n' +
    '# picture one.png: 40 50\n';
  const hint = 'Hint: a release comes with `state == GLUT_UP`; write `x` and `y` as the ' +
    'toolkit gave them.';
  const traced = expected.replace('# picture one.png: 40 50\n', '');
  trace.clearPictures();
  assert.equal(trace.addPicture('one.png', 300, 300, picture(300, 300, [[40, 50]])), '');
  assert.equal(trace.checkExercise(catalogue, 'release', expected,
    traced.replace('display() called...\n#', 'display() called...\ndisplay() called...\n#'),
    settings), 'passed');
  assert.equal(trace.checkExercise(catalogue, 'release', expected,
    traced.replace('40 250 -> 40 50\n', ''), settings),
  'not yet: after `click 40 250`, expected `40 250 -> 40 50`, but the program wrote ' +
    '`display() called...`\n' + hint);
  trace.addPicture('one.png', 300, 300, picture(300, 300, []));
  assert.equal(trace.checkExercise(catalogue, 'release', expected, traced, settings),
    'not yet: at `shot one.png`, no red at (38, 48) in the dot at (40, 50)\n' + hint);
  trace.clearPictures();
  assert.match(trace.checkExercise(catalogue, 'release', expected, traced, settings),
    /^error: no picture one.png was taken$/);
  assert.match(trace.checkExercise(catalogue, 'nothing', expected, traced, settings),
    /^error: no exercise "nothing"; there are: release /);
});

test('sceneProblems probes a picture with the settings given', () => {
  const dots = [[20, 20], [60, 50]];
  assert.equal(trace.sceneProblems('[]', 80, 60, picture(80, 60, []), settings), '');
  // Two dots and no line between them: the segment's middle has no green.
  assert.equal(trace.sceneProblems(JSON.stringify(dots), 80, 60, picture(80, 60, dots), settings),
    'no green in the middle of the segment (20, 20) to (60, 50)\n');
  const larger = JSON.stringify({ ...JSON.parse(settings), dotSize: dotSize + 2 });
  assert.match(trace.sceneProblems('[[20, 20]]', 80, 60, picture(80, 60, [[20, 20]]), larger),
    new RegExp(`the dot at \\(20, 20\\) is ${dotSize} pixels across, not ${dotSize + 2}`));
  assert.match(trace.sceneProblems('[[1, 2]]', 80, 60, new Uint8Array(3), settings),
    /^error: a picture of 80 x 60 pixels is not 3 bytes$/);
});

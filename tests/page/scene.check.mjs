// SPDX-License-Identifier: MIT
// The browser tests' scene probes (scene.mjs) against the desktop's: the same rule table, the
// same colours told apart, and for every scene the same probes finding the same problems.
//   node scene.check.mjs PATH-TO-scene-probes
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { isBlack, isGreen, isRed, probeRules, sceneProbes, sceneProblems } from '../../browser/scene.mjs';

const desktop = JSON.parse(execFileSync(process.argv[2], { encoding: 'utf8', maxBuffer: 1 << 28 }));

// Lists of thousands of probes: the first one that differs says more than a whole diff.
function sameList(here, there, what) {
  for (let i = 0; i < Math.max(here.length, there.length); i++) {
    if (JSON.stringify(here[i]) !== JSON.stringify(there[i])) {
      assert.fail(`${what}: entry ${i + 1} is ${JSON.stringify(here[i])} here but ` +
        `${JSON.stringify(there[i])} on the desktop (${here.length} here, ${there.length} there)`);
    }
  }
}

test('the rule table is the desktop one', () => {
  assert.deepEqual(probeRules(), desktop.rules);
});

test('colours are told apart as on the desktop', () => {
  for (const { rgb: [r, g, b], red, green, black } of desktop.colours) {
    const c = { r, g, b };
    assert.deepEqual({ red: isRed(c), green: isGreen(c), black: isBlack(c) }, { red, green, black },
      `rgb(${r}, ${g}, ${b})`);
  }
});

test('every scene is probed where the desktop probes it', () => {
  for (const { width, height, points, probes } of desktop.scenes) {
    sameList(sceneProbes(points, width, height), probes,
      `${width} x ${height} with ${JSON.stringify(points)}`);
  }
});

test('the probes find what the desktop finds in pictures of one colour', () => {
  for (const { width, height, points, filled } of desktop.scenes) {
    for (const { rgb: [r, g, b], problems } of filled) {
      const picture = { width, height, pixel: () => ({ r, g, b }) };
      sameList(sceneProblems(picture, points), problems,
        `rgb(${r}, ${g}, ${b}) in ${width} x ${height} with ${JSON.stringify(points)}`);
    }
  }
});

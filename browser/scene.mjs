// SPDX-License-Identifier: MIT
// Probes of a drawn scene that hold on any conforming OpenGL (here WebGL under the browser's
// GL emulation): each dot's covered pixels and the ring beyond it, the middle of each segment
// and of the missing closing one, and the background far from everything drawn.
//
// The rules are the desktop's (probes/probes.h and probes.cpp), kept here in JavaScript
// and checked against them by the scene-probes test, which compares this table, the probes of
// a set of scenes and what they find with the desktop's. Checked rather than generated: these
// tests run from the source tree with no build step of their own, and a generated table alone
// would leave the two probe algorithms free to drift. The page's exercises probe with this
// module too, bundled with the page's settings (page/editor/bundle_exercises.mjs).
import { settings } from './build.mjs';

// For dots of `dotSize`: OpenGL draws a point at its size rounded to a whole pixel, at least
// one; the square's first pixel is x - size / 2, or the one before it.
export function rulesForDots(dotSize) {
  const size = dotSize < 1.5 ? 1 : Math.trunc(dotSize + 0.5), half = Math.trunc(size / 2);
  return {
    size, coveredLow: -half, coveredHigh: size - half - 2, reachLow: -half - 1,
    reachHigh: size - half - 1, beyondLow: -half - 2, beyondHigh: size - half,
    middleClearance: 2, lineSlack: 1,
    openClearance: 4,
    backgroundFromSegment: 3, backgroundFromDot: half + 4,
    colourSlack: 55, dark: 40,
  };
}

// The page's rules, read when first asked for: without a build, only the tests that probe a
// picture fail.
let rules = null;
export const probeRules = () => (rules ??= rulesForDots(settings.dotSize));
// Red and green are the dots' and the line's colours as the page was built with them.
const near = (p, colour) => [p.r, p.g, p.b].every((value, i) =>
  Math.abs(value - Math.round(colour[i] * 255)) < probeRules().colourSlack);
export const isRed = (p) => near(p, settings.dotColour);
export const isGreen = (p) => near(p, settings.lineColour);
export const isBlack = (p) => [p.r, p.g, p.b].every((value) => value < probeRules().dark);

function distanceToSegment(px, py, a, b) {
  const dx = b.x - a.x, dy = b.y - a.y;
  const length2 = dx * dx + dy * dy;
  const t = length2 > 0 ? Math.min(1, Math.max(0, ((px - a.x) * dx + (py - a.y) * dy) / length2)) : 0;
  return Math.hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// The probes for these points joined in order by an open line strip in a width x height
// picture: [kind, x, y, from.x, from.y, to.x, to.y], kind one of red, notRed, green, noGreen,
// black, and across and tall (the red pixels counted from (x, y) over the dot's reach along a
// row or a column, which must be the dot's size); from is the dot, or from and to the segment's
// ends (zero for black).
export function sceneProbes(points, width, height) {
  const r = probeRules();
  const contains = (x, y) => x >= 0 && y >= 0 && x < width && y < height;
  const reachedByDot = (i, j, except) => points.some((p) => p !== except &&
    i >= p.x + r.reachLow && i <= p.x + r.reachHigh && j >= p.y + r.reachLow && j <= p.y + r.reachHigh);
  const nearSegment = (x, y, d) => points.slice(1).some((b, k) => distanceToSegment(x, y, points[k], b) < d);
  // The middle pixel of a to b, if it is seen and clear of every dot's reach; else null.
  const middle = (a, b) => {
    const x = Math.floor((a.x + b.x) / 2), y = Math.floor((a.y + b.y) / 2);
    for (let dj = -r.middleClearance; dj <= r.middleClearance; dj++) {
      for (let di = -r.middleClearance; di <= r.middleClearance; di++) {
        if (reachedByDot(x + di, y + dj, null)) {
          return null;
        }
      }
    }
    return contains(x, y) ? { x, y } : null;
  };

  const probes = [];
  for (const p of points) {
    for (let j = p.y + r.coveredLow; j <= p.y + r.coveredHigh; j++) {
      for (let i = p.x + r.coveredLow; i <= p.x + r.coveredHigh; i++) {
        if (contains(i, j)) {
          probes.push(['red', i, j, p.x, p.y, p.x, p.y]);
        }
      }
    }
    for (let j = p.y + r.beyondLow; j <= p.y + r.beyondHigh; j++) {
      for (let i = p.x + r.beyondLow; i <= p.x + r.beyondHigh; i++) {
        const ring = i === p.x + r.beyondLow || i === p.x + r.beyondHigh ||
          j === p.y + r.beyondLow || j === p.y + r.beyondHigh;
        if (ring && contains(i, j) && !reachedByDot(i, j, p)) {
          probes.push(['notRed', i, j, p.x, p.y, p.x, p.y]);
        }
      }
    }
    // The dot's width and height, where no other dot reaches the row or column counted.
    let rowClear = true, columnClear = true;
    for (let k = r.reachLow; k <= r.reachHigh; k++) {
      rowClear &&= contains(p.x + k, p.y) && !reachedByDot(p.x + k, p.y, p);
      columnClear &&= contains(p.x, p.y + k) && !reachedByDot(p.x, p.y + k, p);
    }
    if (rowClear) {
      probes.push(['across', p.x + r.reachLow, p.y, p.x, p.y, p.x, p.y]);
    }
    if (columnClear) {
      probes.push(['tall', p.x, p.y + r.reachLow, p.x, p.y, p.x, p.y]);
    }
  }
  for (let k = 1; k < points.length; k++) {
    const a = points[k - 1], b = points[k], at = middle(a, b);
    if (at) {
      probes.push(['green', at.x, at.y, a.x, a.y, b.x, b.y]);
    }
  }
  if (points.length >= 3) {
    const a = points.at(-1), b = points[0], at = middle(a, b);
    if (at && !nearSegment((a.x + b.x) / 2, (a.y + b.y) / 2, r.openClearance)) {
      probes.push(['noGreen', at.x, at.y, a.x, a.y, b.x, b.y]);
    }
  }
  for (let j = 0; j < height; j++) {
    for (let i = 0; i < width; i++) {
      const cx = i + 0.5, cy = j + 0.5;
      const near = nearSegment(cx, cy, r.backgroundFromSegment) || points.some((p) =>
        Math.abs(cx - p.x) < r.backgroundFromDot && Math.abs(cy - p.y) < r.backgroundFromDot);
      if (!near) {
        probes.push(['black', i, j, 0, 0, 0, 0]);
      }
    }
  }
  return probes;
}

// What is wrong with the picture (width, height, pixel(x, y) with (0, 0) bottom-left) for
// these points joined in order by an open line strip, or [] if it shows exactly that. One
// entry for each failed probe, except that the first failed background probe ends the list.
export function sceneProblems(picture, points) {
  const r = probeRules();
  const greenWithinSlack = (x, y) => {
    for (let j = y - r.lineSlack; j <= y + r.lineSlack; j++) {
      for (let i = x - r.lineSlack; i <= x + r.lineSlack; i++) {
        if (i >= 0 && j >= 0 && i < picture.width && j < picture.height && isGreen(picture.pixel(i, j))) {
          return true;
        }
      }
    }
    return false;
  };
  // The red pixels from (x, y) over a dot's reach, along x or y.
  const redOverReach = (x, y, dx, dy) => {
    let red = 0;
    for (let k = 0; k <= r.reachHigh - r.reachLow; k++) {
      red += isRed(picture.pixel(x + k * dx, y + k * dy)) ? 1 : 0;
    }
    return red;
  };
  const problems = [];
  for (const [kind, x, y, fx, fy, tx, ty] of sceneProbes(points, picture.width, picture.height)) {
    const at = `(${x}, ${y})`, from = `(${fx}, ${fy})`, to = `(${tx}, ${ty})`;
    const red = kind === 'across' ? redOverReach(x, y, 1, 0) : kind === 'tall' ? redOverReach(x, y, 0, 1) : 0;
    if ((kind === 'across' || kind === 'tall') && red !== r.size) {
      problems.push(`the dot at ${from} is ${red} pixels ${kind}, not ${r.size}`);
    } else if (kind === 'red' && !isRed(picture.pixel(x, y))) {
      problems.push(`no red at ${at} in the dot at ${from}`);
    } else if (kind === 'notRed' && isRed(picture.pixel(x, y))) {
      problems.push(`red at ${at}, beyond the dot at ${from}`);
    } else if (kind === 'green' && !greenWithinSlack(x, y)) {
      problems.push(`no green in the middle of the segment ${from} to ${to}`);
    } else if (kind === 'noGreen' && greenWithinSlack(x, y)) {
      problems.push(`green in the middle of ${from} to ${to}: the strip must not be closed`);
    } else if (kind === 'black' && !isBlack(picture.pixel(x, y))) {
      const c = picture.pixel(x, y);
      problems.push(`background at ${at} is not black but rgb(${c.r}, ${c.g}, ${c.b})`);
      return problems;
    }
  }
  return problems;
}

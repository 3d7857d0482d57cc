// Probes of a drawn scene that hold on any conforming OpenGL (here WebGL under the browser's
// GL emulation): a 5-pixel dot on a pixel corner covers a 5 x 5 square placed within one pixel,
// so its inner 4 x 4 is always red; lines may stray a pixel, so a segment's middle is searched
// 3 x 3; the background is probed only far from every dot and segment.
import { settings } from './settings.mjs';

// Red and green are the dots' and the line's colours as the program has them, with a little
// slack for a driver that dithers; black is OpenGL's initial clear colour, which it keeps.
const near = (p, colour) =>
  [p.r, p.g, p.b].every((value, i) => Math.abs(value - Math.round(colour[i] * 255)) < 55);
const isRed = (p) => near(p, settings.dotColour);
const isGreen = (p) => near(p, settings.lineColour);
const isBlack = (p) => p.r < 40 && p.g < 40 && p.b < 40;

function distanceToSegment(px, py, a, b) {
  const dx = b.x - a.x, dy = b.y - a.y;
  const length2 = dx * dx + dy * dy;
  const t = length2 > 0 ? Math.min(1, Math.max(0, ((px - a.x) * dx + (py - a.y) * dy) / length2)) : 0;
  return Math.hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// What is wrong with the picture for these points joined in order by an open line strip, or
// [] if it shows exactly that.
export function sceneProblems(picture, points) {
  const problems = [];
  const inside = (x, y) => x >= 0 && y >= 0 && x < picture.width && y < picture.height;
  const nearDot = (x, y, margin) => points.some((p) => Math.abs(x - p.x) < margin && Math.abs(y - p.y) < margin);
  const nearSegment = (x, y, d) =>
    points.slice(1).some((b, k) => distanceToSegment(x, y, points[k], b) < d);
  const greenNear = (x, y) => {
    for (let j = Math.floor(y) - 1; j <= Math.floor(y) + 1; j++) {
      for (let i = Math.floor(x) - 1; i <= Math.floor(x) + 1; i++) {
        if (inside(i, j) && isGreen(picture.pixel(i, j))) {
          return true;
        }
      }
    }
    return false;
  };
  for (const p of points) {
    for (let j = p.y - 2; j <= p.y + 1; j++) {
      for (let i = p.x - 2; i <= p.x + 1; i++) {
        if (inside(i, j) && !isRed(picture.pixel(i, j))) {
          problems.push(`no red at (${i}, ${j}) in the dot at (${p.x}, ${p.y})`);
        }
      }
    }
  }
  for (let k = 1; k < points.length; k++) {
    const mx = (points[k - 1].x + points[k].x) / 2, my = (points[k - 1].y + points[k].y) / 2;
    if (!nearDot(mx, my, 8) && !greenNear(mx, my)) {
      problems.push(`no green in the middle of segment ${k}`);
    }
  }
  if (points.length >= 3) {
    const a = points.at(-1), b = points[0];
    const mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    if (!nearDot(mx, my, 8) && !nearSegment(mx, my, 4) && greenNear(mx, my)) {
      problems.push('green between the last point and the first: the strip must not be closed');
    }
  }
  for (let j = 0; j < picture.height; j++) {
    for (let i = 0; i < picture.width; i++) {
      const cx = i + 0.5, cy = j + 0.5;
      if (!nearDot(cx, cy, 6) && !nearSegment(cx, cy, 3) && !isBlack(picture.pixel(i, j))) {
        const c = picture.pixel(i, j);
        problems.push(`background at (${i}, ${j}) is rgb(${c.r}, ${c.g}, ${c.b}), not black`);
        return problems;
      }
    }
  }
  return problems;
}

// SPDX-License-Identifier: MIT
// The learner's edits kept in the browser, file by file, until Reset: where no compile
// service saves them into src/, they survive a reload. A browser that keeps nothing (storage
// turned off) edits all the same; the edits then last as long as the page.
// Each copy of the page on a host keeps its own, however its address names it.
const page = location.pathname.replace(/index\.html$/, '');
const key = (name) => `glut-events:${page}:src/${name}`;

export function keptText(name) {
  try {
    return localStorage.getItem(key(name));
  } catch {
    return null;
  }
}

// Keeps the file's text; a text that is the file's own is no edit, and is not kept.
export function keep(name, text, own) {
  try {
    if (text === own) {
      localStorage.removeItem(key(name));
    } else {
      localStorage.setItem(key(name), text);
    }
  } catch {
    // not kept
  }
}

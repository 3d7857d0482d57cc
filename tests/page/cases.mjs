// SPDX-License-Identifier: MIT
// Test cases that the browser tests share with the desktop's, stated in tests/cases.h; this
// copy is checked against it (cases_test). A checked copy rather than one the build writes:
// only a test's author changes these, and the tests then need nothing built to read them.
// Five clicks (window pixels, y down) whose strip folds back on itself, so that a closing
// segment would stand apart from the others.
export const fiveClicks = [[40, 260], [260, 240], [150, 150], [260, 50], [40, 40]];

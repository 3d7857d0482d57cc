// Test cases that the browser tests share with the desktop's (tests/cases.h), which cases_test
// checks this copy against: JavaScript cannot include the header, and these change only with it.
// Five clicks (window pixels, y down) whose strip folds back on itself, so that a closing
// segment would stand apart from the others.
export const fiveClicks = [[40, 260], [260, 240], [150, 150], [260, 50], [40, 40]];

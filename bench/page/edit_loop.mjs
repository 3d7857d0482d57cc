// SPDX-License-Identifier: MIT
// How soon the page's Run shows the edited program: from Ctrl+Enter after an edit to the new
// program's first "display() called..." in the panel, for an edit of one .cpp (mouse.cpp) and
// of the settings (config.h), which every file of the program includes, side by side in one
// run. Served with the compile service on a scratch copy of the checkout in the build tree.
// Prints medians and their goals; --write also writes them to bench/results/page-edit-loop.md.
//   node bench/page/edit_loop.mjs [RUNS] [--write]   (run from the repository, after the page is built)
import { launchBrowser, Session } from '../../browser/chromium.mjs';
import { editLine, runEdited, scratchCopy, startEditServer } from '../../browser/editing.mjs';
import { startRun, writeResults } from './results.mjs';

const run = startRun(7);
const runs = run.count;
// Each edit adds a comment to a line: the file is compiled again, the program the same. The
// goal is in seconds from Ctrl+Enter to the first display.
const edits = {
  'mouse.cpp': { line: 'glutPostRedisplay();', goal: 3 },
  'config.h': { line: 'MAX_POINTS', goal: 4 },
};
const copy = scratchCopy('web-edit-bench');
const server = await startEditServer(copy);
const chromium = await launchBrowser();
try {
  // The service's first build, at its start, is not timed.
  await server.waitFor(/the edit build (is ready|failed)/);
  const session = await Session.open(chromium.browser, server.url);
  const { page } = session;
  await page.waitForFunction(() => !document.getElementById('edit').hidden, { timeout: 10000 });
  // On the page's clock: Ctrl+Enter, and the first redraw after the restart's mark.
  await page.evaluate(() => {
    const panel = document.getElementById('console');
    let marks = 0;
    window.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && event.ctrlKey) {
        window.ranAt = performance.now();
        window.shownAt = undefined;
        marks = panel.querySelectorAll('.mark').length;
      }
    }, true);
    new MutationObserver(() => {
      const lines = Array.from(panel.children);
      const mark = lines.findLastIndex((line) => line.className === 'mark');
      if (window.shownAt === undefined && panel.querySelectorAll('.mark').length > marks &&
          lines.slice(mark).some((line) => line.textContent === 'display() called...\n')) {
        window.shownAt = performance.now();
      }
    }).observe(panel, { childList: true });
  });
  const times = Object.fromEntries(Object.keys(edits).map((name) => [name, []]));
  for (let i = 0; i < runs; i++) {
    for (const [name, { line }] of Object.entries(edits)) {
      await editLine(page, name, line, { type: ` // ${i}` });
      const outcome = await runEdited(page);
      if (outcome.outcome !== 'started') {
        throw new Error(`run ${i} of ${name}: ${outcome.text}`);
      }
      await page.waitForFunction(() => window.shownAt !== undefined, { timeout: 60000 });
      times[name].push(await page.evaluate(() => window.shownAt - window.ranAt));
    }
  }
  const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;
  let table = '| edit | median | fastest | slowest | goal |\n|---|---|---|---|---|\n';
  for (const [name, list] of Object.entries(times)) {
    list.sort((a, b) => a - b);
    table += `| \`src/${name}\` | ${seconds(list[list.length >> 1])} | ${seconds(list[0])} | ` +
      `${seconds(list.at(-1))} | ${edits[name].goal} s |\n`;
  }
  const met = Object.entries(times).every(([name, list]) => list[list.length >> 1] <= edits[name].goal * 1000);
  table += `\n${met ? 'every goal is met' : 'a goal is missed'}\n`;
  const summary = `${runs} runs of each edit, from Ctrl+Enter to the first display`;
  console.log(`${summary}:\n\n${table}`);
  if (run.write) {
    writeResults('page-edit-loop.md', "The page's edit loop: from Run to the new program", run,
      `${summary}:\n\n${table}`);
  }
} finally {
  await chromium.close();
  server.stop();
}

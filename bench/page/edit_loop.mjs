// SPDX-License-Identifier: MIT
// How soon the page's Run shows the edited program: from Ctrl+Enter after an edit to the new
// program's first "display() called..." in the panel, for an edit of one .cpp (mouse.cpp) and
// of the settings (config.h), which every file of the program includes, side by side in one
// run. Served with the compile service on a scratch copy of the checkout in the build tree.
//   node bench/page/edit_loop.mjs [RUNS]          (run from the repository, after the page is built)
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { buildDirectory, launchBrowser, Session } from '../../browser/chromium.mjs';
import { editLine, runEdited, scratchCopy, startEditServer } from '../../browser/editing.mjs';

const runs = Number(process.argv[2] ?? 7);
for (const file of ['index.js', 'index.wasm']) {
  console.log(`the release page's ${file}: ${(statSync(join(buildDirectory, file)).size / 1024).toFixed(1)} KiB`);
}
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
  // Each edit adds a comment to a line: the file is compiled again, the program the same.
  const edits = { 'mouse.cpp': 'glutPostRedisplay();', 'config.h': 'MAX_POINTS' };
  const times = { 'mouse.cpp': [], 'config.h': [] };
  for (let i = 0; i < runs; i++) {
    for (const [name, line] of Object.entries(edits)) {
      await editLine(page, name, line, { type: ` // ${i}` });
      const outcome = await runEdited(page);
      if (outcome.outcome !== 'started') {
        throw new Error(`run ${i} of ${name}: ${outcome.text}`);
      }
      await page.waitForFunction(() => window.shownAt !== undefined, { timeout: 60000 });
      times[name].push(await page.evaluate(() => window.shownAt - window.ranAt));
    }
  }
  for (const [name, list] of Object.entries(times)) {
    list.sort((a, b) => a - b);
    console.log(`Run after an edit of ${name} to the first display: median ` +
      `${(list[list.length >> 1] / 1000).toFixed(2)} s, fastest ${(list[0] / 1000).toFixed(2)} s, ` +
      `slowest ${(list.at(-1) / 1000).toFixed(2)} s (${runs} runs)`);
  }
} finally {
  await chromium.close();
  server.stop();
}

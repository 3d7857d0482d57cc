// SPDX-License-Identifier: MIT
// How big the web page is and how soon it draws: the sizes of index.js and index.wasm, and
// the time from the start of loading the page (navigation start) to its first
// "display() called...", over several loads in one warm Chromium.
//   node bench/page/startup.mjs [LOADS]          (run from the repository, after dev/test)
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { buildDirectory, launchBrowser, startServer } from '../../browser/chromium.mjs';

const loads = Number(process.argv[2] ?? 10);
for (const file of ['index.html', 'index.js', 'index.wasm']) {
  console.log(`${file}: ${(statSync(join(buildDirectory, file)).size / 1024).toFixed(1)} KiB`);
}
const server = await startServer();
const chromium = await launchBrowser();
const times = [];
for (let i = 0; i < loads; i++) {
  const page = await chromium.browser.newPage();
  // The moment the line is appended, on the page's own clock (0 is navigation start).
  await page.evaluateOnNewDocument(() => {
    new MutationObserver((_, observer) => {
      const view = document.getElementById('console');
      if (view && view.textContent.includes('display() called...')) {
        window.firstDisplay = performance.now();
        observer.disconnect();
      }
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  await page.goto(server.url);
  await page.waitForFunction(() => window.firstDisplay !== undefined, { timeout: 10000 });
  times.push(await page.evaluate(() => window.firstDisplay));
  await page.close();
}
await chromium.close();
server.stop();
times.sort((a, b) => a - b);
console.log(`first display after navigation start: median ${times[times.length >> 1].toFixed(0)} ms, ` +
  `fastest ${times[0].toFixed(0)} ms, slowest ${times.at(-1).toFixed(0)} ms (${loads} loads)`);

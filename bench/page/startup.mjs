// SPDX-License-Identifier: MIT
// How big the web page is and how soon it draws: the sizes of its files, and the time from the
// start of loading the page (navigation start) to its first "display() called...", over
// several loads in one warm Chromium. Prints them with the goal; --write also writes them to
// bench/results/page-startup.md.
//   node bench/page/startup.mjs [LOADS] [--write]   (run from the repository, after dev/test)
import { statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { buildDirectory, launchBrowser, startServer } from '../../browser/chromium.mjs';
import { startRun, writeResults } from './results.mjs';

const run = startRun(10);
const loads = run.count;
// The median's goal, in milliseconds: a page that draws within a second has kept no one waiting.
const goal = 1000;
let sizes = '| file | size |\n|---|---|\n';
for (const file of ['index.html', 'index.js', 'index.wasm', 'editor.js']) {
  sizes += `| \`${file}\` | ${(statSync(join(buildDirectory, file)).size / 1024).toFixed(1)} KiB |\n`;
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
const median = times[times.length >> 1];
const table = '| first display after navigation start | median | fastest | slowest | goal |\n' +
  '|---|---|---|---|---|\n' +
  `| ${loads} loads | ${median.toFixed(0)} ms | ${times[0].toFixed(0)} ms | ` +
  `${times.at(-1).toFixed(0)} ms | ${goal} ms |\n\n` +
  `${median <= goal ? 'the goal is met' : 'the goal is missed'}\n`;
const body = `The page built in \`${relative(process.cwd(), buildDirectory)}\`, served by ` +
  `\`tools/page-server/serve.mjs\`, in a warm headless Chromium with software WebGL:\n\n` +
  `${sizes}\n${table}`;
console.log(body);
if (run.write) {
  writeResults('page-startup.md', "The page's size and start-up", run, body);
}

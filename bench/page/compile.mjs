// SPDX-License-Identifier: MIT
// The page compiling in the browser, served by python3's static server from the build
// (loopback: no network time): the page's start before any Run, and what it fetches; the first
// Run, the compiler's loading included, and what it fetches (raw, and as brotli and gzip would
// send it); a .cpp edit (mouse.cpp) and a config.h edit, each from Run to the new program's
// first display; the renderer's peak memory. Each Run's time is on the page's clock. Writes
// the figures, with the limits they are held to, to a results file.
//   node bench/page/compile.mjs [RUNS] [RESULTS]   (after the page is built; default 5 runs,
//   bench/page/compile-results.json)
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { Session, buildDirectory, launchBrowser, startPlainServer } from '../../browser/chromium.mjs';

const runs = Number(process.argv[2] ?? 5);
const results = process.argv[3] ?? new URL('compile-results.json', import.meta.url).pathname;
const server = await startPlainServer();
const chromium = await launchBrowser();

// The files a page fetched from the server, by path (not the blobs it made itself).
function fetched(page) {
  const paths = new Set();
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.protocol === 'http:' && url.origin === new URL(server.url).origin) {
      paths.add(url.pathname);
    }
  });
  return paths;
}

// Their sizes: as served, and compressed as a static host would send them.
function sizes(paths) {
  let raw = 0;
  let brotli = 0;
  let gzip = 0;
  for (const path of paths) {
    const data = readFileSync(join(buildDirectory, decodeURIComponent(path === '/' ? '/index.html' : path)));
    raw += data.length;
    brotli += brotliCompressSync(data, { params: {
      [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: data.length,
      [constants.BROTLI_PARAM_LGWIN]: 24 } }).length;
    gzip += gzipSync(data, { level: 9 }).length;
  }
  const mb = (bytes) => Number((bytes / 1e6).toFixed(2));
  return { files: paths.size, rawMB: mb(raw), brotliMB: mb(brotli), gzipMB: mb(gzip) };
}

// On the page's clock: from Run to the first redraw after the restart's mark.
async function timed(page, edit) {
  await page.evaluate((given) => {
    for (const [name, [from, to]] of Object.entries(given)) {
      const file = files.find((each) => each.name === name);
      file.editor.setText(file.editor.text().replace(from, to));
    }
  }, edit);
  return page.evaluate(() => new Promise((resolve, reject) => {
    const panel = document.getElementById('console');
    const build = document.getElementById('build');
    const marks = panel.querySelectorAll('.mark').length;
    const runsBefore = Number(build.dataset.runs ?? 0);
    const started = performance.now();
    const watch = new MutationObserver(() => {
      const lines = Array.from(panel.children);
      const mark = lines.findLastIndex((line) => line.className === 'mark');
      if (panel.querySelectorAll('.mark').length > marks &&
          lines.slice(mark).some((line) => line.textContent === 'display() called...\n')) {
        watch.disconnect();
        resolve(performance.now() - started);
      } else if (Number(build.dataset.runs ?? 0) > runsBefore &&
                 build.dataset.outcome !== 'started') {
        watch.disconnect();
        reject(new Error(build.textContent));
      }
    });
    watch.observe(panel, { childList: true });
    watch.observe(build, { attributes: true });
    document.getElementById('run').click();
  }));
}

const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];
const seconds = (ms) => Number((ms / 1000).toFixed(2));

// The peak resident memory of the browser's renderers so far, in MB.
async function rendererPeak() {
  const cdp = await chromium.browser.target().createCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  let peak = 0;
  for (const { id, type } of processInfo) {
    if (type === 'renderer') {
      const status = readFileSync(`/proc/${id}/status`, 'utf8');
      peak = Math.max(peak, Number(/^VmHWM:\s+(\d+) kB/m.exec(status)[1]) / 1024);
    }
  }
  return Math.round(peak);
}

try {
  const figures = { runs };
  // The page's start, in a context of its own (a cold cache), with nothing of the compiler.
  const starts = [];
  let startFetched;
  for (let i = 0; i < runs; i++) {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    const paths = fetched(page);
    const began = Date.now();
    await page.goto(server.url);
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Running.',
      { timeout: 30000 });
    starts.push(Date.now() - began);
    startFetched = paths;
    await context.close();
  }
  figures.pageStart = { medianSeconds: seconds(median(starts)), ...sizes(startFetched),
    compilerFetched: [...startFetched].some((path) => path.startsWith('/compiler/')) };

  // The first Run in a cold context, then the edits in the same page.
  const context = await chromium.browser.createBrowserContext();
  const session = await Session.open(context, server.url);
  const { page } = session;
  await page.waitForFunction(() => globalThis.files?.length > 0, { timeout: 10000 });
  const paths = fetched(page);
  const first = await timed(page, { 'mouse.cpp': [' -> ', ' => '] });
  figures.firstRun = { seconds: seconds(first), limitSeconds: 8, ...sizes(paths),
    limitBrotliMB: 16, limitGzipMB: 24 };
  const edits = { cpp: [], config: [] };
  for (let i = 0; i < runs; i++) {
    edits.cpp.push(await timed(page, { 'mouse.cpp': ['glutPostRedisplay();', `glutPostRedisplay(); // ${i}`] }));
    edits.config.push(await timed(page, { 'config.h': ['#pragma once', `#pragma once // ${i}`] }));
  }
  figures.cppEdit = { medianSeconds: seconds(median(edits.cpp)),
    slowestSeconds: seconds(Math.max(...edits.cpp)), limitSeconds: 1.5 };
  figures.configEdit = { medianSeconds: seconds(median(edits.config)),
    slowestSeconds: seconds(Math.max(...edits.config)), limitSeconds: 3 };
  figures.rendererPeakMB = { measured: await rendererPeak(), limit: 1000 };
  await context.close();
  writeFileSync(results, `${JSON.stringify(figures, null, 2)}\n`);
  console.log(JSON.stringify(figures, null, 2));
} finally {
  await chromium.close();
  server.stop();
}

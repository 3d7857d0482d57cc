// SPDX-License-Identifier: MIT
// The page with its compile service, for the editing tests and the benchmark: a scratch copy
// of the checkout (never the real src/) in the build tree, the server started with --edit on
// it, and the browser's own input into the page's editor.
import { spawn } from 'node:child_process';
import { cpSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { buildDirectory } from './build.mjs';

const top = new URL('..', import.meta.url).pathname;

// What the service builds from: the program's build files. A file of the copy that is already
// the same is left alone, so that the copy's edit build stays incremental from run to run;
// a file that is not in the checkout is taken away.
function mirror(from, to) {
  mkdirSync(to, { recursive: true });
  const wanted = new Set();
  for (const entry of readdirSync(from, { withFileTypes: true })) {
    if (entry.name === 'node_modules') {
      continue;
    }
    wanted.add(entry.name);
    if (entry.isDirectory()) {
      mirror(join(from, entry.name), join(to, entry.name));
    } else {
      const text = readFileSync(join(from, entry.name));
      let old = null;
      try {
        old = readFileSync(join(to, entry.name));
      } catch {
        // new
      }
      if (!old?.equals(text)) {
        writeFileSync(join(to, entry.name), text);
      }
    }
  }
  for (const name of readdirSync(to)) {
    if (!wanted.has(name)) {
      rmSync(join(to, name), { recursive: true, force: true });
    }
  }
}

// The scratch copy `name` beside the page's build, with the checkout's program as it is now;
// its own build directory (build/web-edit) is kept.
export function scratchCopy(name) {
  const copy = join(buildDirectory, '..', name);
  for (const part of ['src', 'calls', 'page']) {
    mirror(join(top, part), join(copy, part));
  }
  mkdirSync(join(copy, 'cmake'), { recursive: true });
  for (const file of ['CMakeLists.txt', 'cmake/emscripten.cmake']) {
    cpSync(join(top, file), join(copy, file));
  }
  return copy;
}

// Every file of the copy but its build directory, with its text: what a refusal must leave.
export function snapshot(directory, base = directory, into = {}) {
  for (const entry of readdirSync(directory, { withFileTypes: true })) {
    const path = join(directory, entry.name);
    if (entry.isDirectory()) {
      if (path !== join(base, 'build')) {
        snapshot(path, base, into);
      }
    } else {
      into[path.slice(base.length + 1)] = readFileSync(path, 'utf8');
    }
  }
  return into;
}

// serve.mjs with the compile service for `copy`, serving the page's build, with `env` added to
// its environment. Resolves to its URL, its log so far, a wait for a line of it, a stop, and
// its end (resolves to its exit code).
export async function startEditServer(copy, { env = {} } = {}) {
  const child = spawn(process.execPath,
    [join(top, 'tools/page-server/serve.mjs'), buildDirectory, '0', '--edit', copy],
    { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, ...env } });
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
  let log = '';
  const waiting = [];
  child.stdout.on('data', (chunk) => {
    log += chunk;
    for (const wait of [...waiting]) {
      if (wait.pattern.test(log.slice(wait.from))) {
        waiting.splice(waiting.indexOf(wait), 1);
        wait.resolve();
      }
    }
  });
  const server = {
    log: () => log,
    // Resolves when a line matching `pattern` comes after the first `from` characters.
    waitFor: (pattern, from = 0) => new Promise((resolve) => {
      if (pattern.test(log.slice(from))) {
        resolve();
      } else {
        waiting.push({ pattern, from, resolve });
      }
    }),
    stop: () => child.kill(),
    ended,
    pid: child.pid,
  };
  const exited = new Promise((_, reject) =>
    child.on('exit', (code) => reject(new Error(`the server ended with ${code}:\n${log}`))));
  await Promise.race([server.waitFor(/^to edit .* open http/m), exited]);
  // The page's address, and the one with the secret that makes a browser its editor.
  server.plainUrl = /serving (http:\/\/\S+\/)/.exec(log)[1];
  server.url = /^to edit .* open (http:\/\/\S+)$/m.exec(log)[1];
  return server;
}

// The page's secret, as the service fills it into the page for the browser that opened the
// address with it: the cookie that address sets, then the page with that cookie.
export async function pageToken(url) {
  const opened = await fetch(url, { redirect: 'manual' });
  const cookie = opened.headers.get('set-cookie').split(';')[0];
  const page = await (await fetch(new URL('/', url), { headers: { Cookie: cookie } })).text();
  return /<meta name="edit-token" content="([0-9a-f]+)">/.exec(page)[1];
}

// The editor's line of `file` that contains `text`, shown in the source panel.
export async function editorLine(page, file, text) {
  await page.click(`#files button[aria-label="Go to src/${file}"]`);
  // The editor draws the lines in view alone: the panel is scrolled to the line first.
  await page.evaluate((name, wanted) => {
    const shown = files.find((candidate) => candidate.name === name);
    reveal(shown, shown.editor.text().split('\n').findIndex((line) => line.includes(wanted)) + 1);
  }, file, text);
  const line = await page.waitForFunction((name, wanted) =>
    Array.from(document.querySelectorAll(`[data-file="${name}"] .cm-line`))
      .find((element) => element.textContent.includes(wanted)),
  { timeout: 10000 }, file, text);
  await line.evaluate((element) => element.scrollIntoView({ block: 'center' }));
  return line;
}

// Edits the line of `file` that contains `text` with the keyboard: the caret to the line's
// end, `back` characters left, `erase` erased, `type` typed.
export async function editLine(page, file, text, { back = 0, erase = 0, type = '' }) {
  // The editor measures the lines it has just drawn, and they may move: the click is made
  // again until the caret is on the line.
  const caretOnLine = () => page.evaluate((name, wanted) => {
    const { view } = files.find((candidate) => candidate.name === name).editor;
    return view.hasFocus &&
      view.state.doc.lineAt(view.state.selection.main.head).text.includes(wanted);
  }, file, text);
  for (let attempt = 0; !(await caretOnLine()); attempt++) {
    if (attempt === 5) {
      throw new Error(`the caret did not go to the line of src/${file} with "${text}"`);
    }
    const line = await editorLine(page, file, text);
    await page.evaluate(() => new Promise((done) =>
      requestAnimationFrame(() => requestAnimationFrame(done))));
    const box = await line.boundingBox();
    await page.mouse.click(box.x + box.width - 2, box.y + box.height / 2);
  }
  await page.keyboard.press('End');
  for (let i = 0; i < back; i++) {
    await page.keyboard.press('ArrowLeft');
  }
  for (let i = 0; i < erase; i++) {
    await page.keyboard.press('Backspace');
  }
  await page.keyboard.type(type);
}

// Ctrl+Enter, then the build's outcome as the page tells it.
export async function runEdited(page) {
  const before = await page.$eval('#build', (view) => Number(view.dataset.runs ?? 0));
  await page.keyboard.down('Control');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Control');
  await page.waitForFunction((n) => Number(document.getElementById('build').dataset.runs) > n,
    { timeout: 120000 }, before);
  return page.$eval('#build', (view) => ({ outcome: view.dataset.outcome, text: view.textContent }));
}

// Each file's text as its editor has it.
export function editorTexts(page) {
  return page.evaluate(() => Object.fromEntries(files.map((file) => [file.name, file.editor.text()])));
}

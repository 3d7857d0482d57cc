// SPDX-License-Identifier: MIT
// Editing the program in the page, served with its compile service (serve.mjs --edit) on a
// scratch copy of the checkout: Run starts the edited program in the window, a compiler error
// is shown at its line with the old program still running, Reset and Save; and the service
// refuses whatever is not its own page's call, changing nothing. (On a static server the page
// compiles the files itself: compile.test.mjs.)
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { request } from 'node:http';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { Session, launchBrowser, redraw } from '../../browser/chromium.mjs';
import { fiveClicks } from './cases.mjs';
import { editLine, editorTexts, pageToken, runEdited, scratchCopy, snapshot, startEditServer }
  from '../../browser/editing.mjs';
import { settings } from '../../browser/build.mjs';

let copy, server, chromium;
before(async () => {
  copy = scratchCopy('web-edit-tests');
  server = await startEditServer(copy);
  chromium = await launchBrowser();
});
after(async () => {
  await chromium?.close();
  server?.stop();
});

const source = (name) => readFileSync(join(copy, 'src', name), 'utf8');
// The line number (from 1) of the first line of `name` that contains `text`.
const lineOf = (name, text) => source(name).split('\n').findIndex((line) => line.includes(text)) + 1;

async function open() {
  const session = await Session.open(chromium.browser, server.url);
  await session.page.waitForFunction(() => document.querySelectorAll('#source .cm-editor').length > 0 &&
    !document.getElementById('edit').hidden, { timeout: 10000 });
  return session;
}

// Clicks on the window, which the editing may have scrolled out of view: the page is
// scrolled back to its top, where the window is.
async function click(session, x, y) {
  await session.page.evaluate(() => window.scrollTo(0, 0));
  const down = await session.button('down', 'left', x, y);
  await session.button('up', 'left');
  return down;
}

test('an edit of the settings, run from the editor, restarts the program with them', async () => {
  const session = await open();
  const { page } = session;
  const was = settings.maxPoints;
  await editLine(page, 'config.h', `MAX_POINTS = ${was};`, { back: 1, erase: String(was).length,
    type: String(was + 1) });
  assert.match((await editorTexts(page))['config.h'], new RegExp(`MAX_POINTS = ${was + 1};`));
  const from = (await session.lines()).length;
  const outcome = await runEdited(page);
  assert.equal(outcome.outcome, 'started', outcome.text);
  // The page's texts name the new limit.
  assert.deepEqual(await page.$$eval('[data-setting="maxPoints"]', (texts) =>
    texts.map((text) => text.textContent)), [String(was + 1), String(was + 1)]);
  // The new program's start, after the mark in the panel.
  assert.deepEqual(await session.linesUntil(redraw, from), ['reshape() called...']);
  const panel = await page.$$eval('#console > *', (lines) => lines.map((line) => line.className));
  assert.deepEqual(panel.slice(-6), ['mark', 'event', 'call', 'out', 'call', 'out']);
  // One more point than before is recorded, and drawn.
  const points = [...fiveClicks, [200, 110]].slice(0, was + 1);
  for (const [x, y] of points) {
    assert.deepEqual(await click(session, x, y), [`${x} ${y} -> ${x} ${settings.windowHeight - y}`]);
  }
  await session.expectScene(points.map(([x, y]) => ({ x, y: settings.windowHeight - y })));
  assert.equal(await page.$eval('#try [data-step="clicks"] .count', (count) => count.textContent),
    String(was + 1));
  // The callback that ran last is lit on the editor's lines, and the file list still leads
  // to each file.
  // Asked of the editors themselves: they draw only the lines in view.
  await page.waitForFunction(() => {
    const lit = files.flatMap((file) => file.editor.litLines());
    const last = Math.max(...lit.map(([, , step]) => step));
    return lit.some(([callback, , step]) => step === last && callback === 'display');
  }, { timeout: 10000 });
  await page.click('#files button[aria-label="Go to src/mouse.cpp"]');
  assert.ok(await page.$eval('#source', (view) => {
    const heading = Array.from(view.querySelectorAll('.file'))
      .find((element) => element.textContent === '// src/mouse.cpp').getBoundingClientRect();
    const shown = view.getBoundingClientRect();
    return heading.top >= shown.top && heading.top < shown.bottom;
  }));
  // Start again starts the edited program again, and the edits stay.
  const ended = (await session.lines()).length;
  await page.$eval('#canvas', (canvas) => canvas.focus());
  await page.keyboard.press('Escape');
  await page.waitForSelector('body[data-exit-status="0"]', { timeout: 10000 });
  await page.click('#restart');
  assert.deepEqual(await session.linesUntil(redraw, ended), ['escape pressed', 'reshape() called...']);
  assert.equal(await page.$$eval('#console > .mark', (marks) => marks.length), 2);
  assert.match((await editorTexts(page))['config.h'], new RegExp(`MAX_POINTS = ${was + 1};`));
  assert.deepEqual(await click(session, 30, 30), [`30 30 -> 30 ${settings.windowHeight - 30}`]);
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('a compiler error is shown at its line, and the program running goes on', async () => {
  const session = await open();
  const { page } = session;
  await editLine(page, 'mouse.cpp', 'pointCount = 0;', { erase: 1 });
  const line = lineOf('mouse.cpp', 'pointCount = 0;');
  const outcome = await runEdited(page);
  assert.equal(outcome.outcome, 'failed');
  assert.match(outcome.text, new RegExp(`src/mouse\\.cpp, line ${line}: expected ';'`));
  // Under the line itself, in its file's editor.
  const shown = await page.$$eval('[data-file="mouse.cpp"] .cm-build-error', (all) => all.map(
    (message) => [message.dataset.line, message.textContent,
      message.closest('.cm-widgetBuffer, .cm-content > *').previousElementSibling?.textContent]));
  assert.equal(shown.length, 1, JSON.stringify(shown));
  assert.equal(shown[0][0], String(line));
  assert.match(shown[0][1], /expected ';'/);
  assert.equal(shown[0][2].trim(), 'pointCount = 0');
  // The program that was running still answers.
  assert.deepEqual(await click(session, ...fiveClicks[0]),
    [`${fiveClicks[0][0]} ${fiveClicks[0][1]} -> ${fiveClicks[0][0]} ${settings.windowHeight - fiveClicks[0][1]}`]);
  assert.equal(await page.$$eval('#console > .mark', (marks) => marks.length), 0);
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('Reset brings back the files of src/', async () => {
  const session = await open();
  const { page } = session;
  const before = await editorTexts(page);
  await editLine(page, 'keyboard.cpp', 'escape pressed', { type: ' // edited' });
  await editLine(page, 'scene.h', '#', { type: '\n// edited' });
  assert.deepEqual(await page.$$eval('#files button.edited', (all) => all.map((b) => b.textContent)),
    ['keyboard.cpp', 'scene.h']);
  await page.click('#reset');
  await page.waitForFunction(() => document.getElementById('build').dataset.outcome === 'reset',
    { timeout: 10000 });
  assert.deepEqual(await editorTexts(page), before);
  assert.deepEqual(Object.keys(before).map((name) => [name, before[name] === source(name)]),
    Object.keys(before).map((name) => [name, true]));
  assert.deepEqual(await page.$$eval('#files button.edited', (all) => all.length), 0);
  await page.close();
});

test('Save writes the edited file into src/, and nothing else', async () => {
  const session = await open();
  const { page } = session;
  const was = snapshot(copy);
  const name = 'keyboard.cpp';
  try {
    await editLine(page, name, 'escape pressed', { type: ' // saved from the page' });
    const edited = (await editorTexts(page))[name];
    await page.click('#save');
    await page.waitForFunction(() => document.getElementById('build').dataset.outcome === 'saved',
      { timeout: 10000 });
    assert.equal(await page.$eval('#build', (view) => view.textContent), `Saved into src/: ${name}.`);
    const now = snapshot(copy);
    assert.deepEqual(Object.keys(now).sort(), Object.keys(was).sort());
    const changed = Object.keys(now).filter((file) => now[file] !== was[file]);
    assert.deepEqual(changed, [`src/${name}`]);
    assert.equal(now[`src/${name}`], edited);
  } finally {
    await page.close();
    scratchCopy('web-edit-tests');
  }
});

// A request to the service, exactly as given; resolves to its status and body.
function send({ path = '/edit/run', method = 'POST', host, origin, token, body = '{}' }) {
  const url = new URL(server.url);
  return new Promise((resolve, reject) => {
    const headers = { 'Content-Type': 'application/json', Host: host ?? url.host };
    if (origin !== null) {
      headers.Origin = origin ?? url.origin;
    }
    if (token !== null) {
      headers['X-Edit-Token'] = token;
    }
    const sent = request({ host: url.hostname, port: url.port, path, method, headers },
      (response) => {
        let text = '';
        response.on('data', (chunk) => { text += chunk; });
        response.on('end', () => resolve({ status: response.statusCode, body: text }));
      });
    sent.on('error', reject);
    sent.end(body);
  });
}

test('the service refuses what is not its own page\'s call, with its reason, changing nothing', async () => {
  const token = await pageToken(server.url);
  const was = snapshot(copy);
  const files = (name) => JSON.stringify({ files: { [name]: '// not to be written\n' } });
  const refused = [
    [{ origin: 'http://example.com' }, 403, /Origin http:\/\/example\.com/],
    [{ origin: null }, 403, /Origin missing/],
    [{ host: `example.com:${new URL(server.url).port}` }, 403, /answers only requests for 127\.0\.0\.1/],
    [{ host: `localhost:${new URL(server.url).port}` }, 403, /answers only requests for 127\.0\.0\.1/],
    [{ token: null }, 403, /secret/],
    [{ token: 'f'.repeat(token.length) }, 403, /secret/],
    [{ token: token.slice(1) }, 403, /secret/],
    [{ body: files('../CMakeLists.txt') }, 400, /not one of the program's files: \.\.\/CMakeLists\.txt/],
    [{ body: files(join(copy, 'src/mouse.cpp')) }, 400, /not one of the program's files: \//],
    [{ path: '/edit/save', body: files('../CMakeLists.txt') }, 400, /not one of the program's files/],
    [{ path: '/edit/save', body: files('/etc/hostname') }, 400, /not one of the program's files/],
    [{ path: '/edit/save', body: files('CMakeLists.txt') }, 400, /not one of the program's files/],
    [{ body: JSON.stringify({ files: { 'mouse.cpp': 'x'.repeat(300 * 1024) } }) }, 413, /larger than 256 KiB/],
    [{ path: '/edit/save', method: 'GET' }, 405, /only POST/],
  ];
  for (const [options, status, reason] of refused) {
    const answer = await send({ token, ...options });
    assert.equal(answer.status, status, `${JSON.stringify(options).slice(0, 200)}: ${answer.body}`);
    assert.match(answer.body, reason);
    assert.equal(answer.body.trim().split('\n').length, 1);
  }
  // The page with its secret goes to no other Host.
  const page = await send({ path: '/', method: 'GET', host: 'example.com', token: null, body: '' });
  assert.equal(page.status, 403);
  assert.ok(!page.body.includes(token));
  assert.deepEqual(snapshot(copy), was);

  // A second build while one runs. The first compiles a changed file, which takes a while; the
  // second comes once the service has said it started.
  const from = server.log().length;
  const mouse = source('mouse.cpp') + `// build ${Date.now()}\n`;
  const first = send({ token, body: JSON.stringify({ files: { 'mouse.cpp': mouse } }) });
  await server.waitFor(/build \d+ started/, from);
  const second = await send({ token, body: JSON.stringify({ files: { 'mouse.cpp': mouse } }) });
  assert.equal(second.status, 409);
  assert.match(second.body, /a build is running/);
  const answer = await first;
  assert.equal(answer.status, 200, answer.body);
  assert.equal(JSON.parse(answer.body).built, true, answer.body);
  assert.deepEqual(snapshot(copy), was);
});

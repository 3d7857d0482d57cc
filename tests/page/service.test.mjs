// SPDX-License-Identifier: MIT
// The compile service as another local user or another site's page would try it, and as faults
// would meet it: its secret reaches only the browser that opened the address it printed; no
// request ends it; a stopped build leaves no compiler behind; a failed link leaves the last good
// program whole; a file of src/ that is not a plain file is said, never built from an old copy;
// only the page's own files are served, to no frame of another site; an oversized body gets its
// 413; a save that a crash interrupted is finished or dropped whole; a busy port is one line.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, renameSync, rmSync, symlinkSync, writeFileSync }
  from 'node:fs';
import { request } from 'node:http';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { buildDirectory, scratchDirectory } from '../../browser/build.mjs';
import { launchBrowser, startServer } from '../../browser/chromium.mjs';
import { pageToken, scratchCopy, startEditServer } from '../../browser/editing.mjs';

const top = new URL('../..', import.meta.url).pathname;
// Long enough for the copy's first configure and build, short enough to wait for in a test.
const LIMIT = 25;

let copy, server, token, scratch;
const source = (name) => readFileSync(join(copy, 'src', name), 'utf8');
before(async () => {
  copy = scratchCopy('web-service-tests');
  scratch = scratchDirectory('service-');
  // The copy's program does not compile: the service starts with no edited program built.
  writeFileSync(join(copy, 'src/mouse.cpp'), `${source('mouse.cpp')}\nnot C++\n`);
  server = await startEditServer(copy, { env: { GLUT_EVENTS_EDIT_TIME_LIMIT: String(LIMIT) } });
  token = await pageToken(server.url);
});
after(async () => {
  server?.stop();
  await server?.ended;
  rmSync(scratch, { recursive: true, force: true });
});

// A request exactly as given; resolves to its status, headers and body.
function send({ url = server.url, path = '/edit/run', method = 'POST', headers = {}, body }) {
  const at = new URL(url);
  return new Promise((resolve, reject) => {
    const sent = request({ host: at.hostname, port: at.port, path, method,
      headers: { Host: at.host, Origin: at.origin, 'X-Edit-Token': token, ...headers } },
    (response) => {
      let text = '';
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
        body: text }));
    });
    sent.on('error', reject);
    sent.end(body);
  });
}
const run = (files) => send({ body: JSON.stringify({ files }) });
// The program's files as the checkout has them (those the page edits).
const every = () => Object.fromEntries(readFileSync(join(buildDirectory, 'source/files.txt'), 'utf8')
  .split('\n').filter(Boolean).map((name) => [name, readFileSync(join(top, 'src', name), 'utf8')]));

// The processes whose command line names the copy: its build's cmake, ninja and compilers.
function buildProcesses() {
  const found = [];
  for (const pid of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const zombie = stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z');
      const line = readFileSync(`/proc/${pid}/cmdline`, 'utf8').replaceAll('\0', ' ');
      if (!zombie && line.includes(join(copy, 'build/web-edit')) && Number(pid) !== server.pid) {
        found.push(`${pid}: ${line}`);
      }
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

test('the secret is in no plain answer: only the address printed at the start hands it on', async () => {
  const plain = await send({ url: server.plainUrl, path: '/', method: 'GET', headers: {} });
  assert.equal(plain.status, 200);
  assert.ok(!plain.body.includes(token));
  assert.match(plain.body, /<meta name="edit-token" content="">/);
  for (const path of ['/index.js', '/settings.json', '/source/files.txt']) {
    assert.ok(!(await send({ path, method: 'GET' })).body.includes(token), path);
  }
  const wrong = await send({ path: `/?secret=${'0'.repeat(token.length)}`, method: 'GET' });
  assert.equal(wrong.status, 403);
  assert.match(wrong.body, /not this start's secret/);
  assert.equal(wrong.headers['set-cookie'], undefined);
  const opened = await send({ path: `/?secret=${token}`, method: 'GET' });
  assert.equal(opened.status, 303);
  assert.equal(opened.headers.location, '/');
  assert.match(opened.headers['set-cookie'][0], /HttpOnly/);
  assert.match(opened.headers['set-cookie'][0], /SameSite=Strict/);
});

test('no request ends the service: the edited program before any build is a 404 with its reason', async () => {
  await server.waitFor(/the edit build failed at the start/);
  for (const path of ['/edit/program.wasm', '/edit/program.js']) {
    const answer = await send({ path, method: 'GET' });
    assert.equal(answer.status, 404, path);
    assert.match(answer.body, /no edited program has been built yet/);
  }
  assert.equal((await send({ path: '/', method: 'GET' })).status, 200);
});

test('a build past its time is stopped with its compilers, and a failed link keeps the last good program', async () => {
  // A source that includes a FIFO nobody writes: its compiler waits for ever.
  const fifo = join(scratch, 'never-written');
  execFileSync('mkfifo', [fifo]);
  const stuck = await run({ ...every(), 'mouse.cpp': `#include "${fifo}"\n${every()['mouse.cpp']}` });
  assert.equal(stuck.status, 200, stuck.body);
  assert.match(JSON.parse(stuck.body).reason, new RegExp(`longer than ${LIMIT} s and was stopped`));
  assert.deepEqual(buildProcesses(), []);

  const good = await run(every());
  assert.equal(JSON.parse(good.body).built, true, good.body);
  const program = async () => Promise.all(['/edit/program.js', '/edit/program.wasm']
    .map(async (path) => (await send({ path, method: 'GET' })).body));
  const built = await program();
  // It compiles, and does not link.
  const unlinked = every()['mouse.cpp'].replace(/\n\}\s*$/, '\n    notDefinedAnywhere();\n}\n');
  const failed = await run({ ...every(),
    'mouse.cpp': `void notDefinedAnywhere();\n${unlinked}` });
  assert.equal(JSON.parse(failed.body).built, false, failed.body);
  assert.match(JSON.parse(failed.body).reason, /notDefinedAnywhere/);
  assert.deepEqual(await program(), built);
});

test('a file of src/ that is a link, missing or no plain file is said in words', async () => {
  const file = join(copy, 'src/keyboard.cpp');
  const kept = join(scratch, 'keyboard.cpp');
  renameSync(file, kept);
  try {
    const cases = [
      ['missing', () => {}, /src\/keyboard\.cpp is missing/],
      ['link', () => symlinkSync(kept, file), /src\/keyboard\.cpp is a symbolic link/],
      ['directory', () => mkdirSync(file), /src\/keyboard\.cpp is not a plain file/],
    ];
    for (const [what, make, says] of cases) {
      rmSync(file, { recursive: true, force: true });
      make();
      const given = every();
      delete given['keyboard.cpp'];
      for (const [path, body] of [['/edit/files', '{}'], ['/edit/run', JSON.stringify({ files: given })]]) {
        const answer = await send({ path, body });
        assert.equal(answer.status, 409, `${what} ${path}: ${answer.body}`);
        assert.match(answer.body, says, what);
      }
    }
  } finally {
    rmSync(file, { recursive: true, force: true });
    renameSync(kept, file);
  }
});

test('only the page\'s own files are served, and to no frame of another site', { timeout: 60000 }, async () => {
  for (const path of ['/CMakeCache.txt', '/compile_commands.json', '/CMakeFiles/',
    '/page/editor/package.json', '/npm-cache/', '/.ninja_log', '/Makefile', '/cmake_install.cmake']) {
    assert.equal((await send({ path, method: 'GET' })).status, 404, path);
  }
  const page = await send({ path: '/', method: 'GET' });
  assert.equal(page.status, 200);
  assert.match(page.headers['content-security-policy'], /frame-ancestors 'self'/);
  assert.equal(page.headers['x-frame-options'], 'SAMEORIGIN');

  // Another site (another port is another origin) that frames the page gets nothing of it.
  const site = scratchDirectory('framing-');
  writeFileSync(join(site, 'index.html'),
    `<!doctype html><iframe src="${server.plainUrl}" width="600" height="400"></iframe>`);
  const other = await startServer(site);
  const chromium = await launchBrowser();
  try {
    const tab = await chromium.browser.newPage();
    const blocked = new Promise((resolve) => tab.on('console', (message) => {
      if (/frame-ancestors|Refused to display/.test(message.text())) {
        resolve();
      }
    }));
    await tab.goto(other.url);
    await blocked;
    const framed = tab.frames().find((frame) => frame !== tab.mainFrame());
    assert.ok(!framed.url().startsWith(server.plainUrl), framed.url());
  } finally {
    await chromium.close();
    other.stop();
    rmSync(site, { recursive: true, force: true });
  }
});

test('an oversized body gets its 413 every time; an endless one is cut within a bound', { timeout: 60000 }, async () => {
  const large = JSON.stringify({ files: { 'mouse.cpp': 'x'.repeat(2 * 1024 * 1024) } });
  for (let i = 0; i < 5; i++) {
    const answer = await send({ body: large });
    assert.equal(answer.status, 413, answer.body);
    assert.match(answer.body, /larger than 256 KiB/);
  }
  // A body that never ends, to a path that takes none: the connection is cut within the bound.
  const at = new URL(server.plainUrl);
  const status = await new Promise((resolve) => {
    const sent = request({ host: at.hostname, port: at.port, path: '/', method: 'POST',
      headers: { Host: at.host } });
    const chunk = Buffer.alloc(64 * 1024, 'x');
    const write = () => {
      while (!sent.destroyed && sent.write(chunk)) {
        // until the socket is full
      }
    };
    let code = null;
    sent.on('drain', write);
    sent.on('response', (response) => {
      code = response.statusCode;
      response.resume();
    });
    sent.on('error', () => {});
    sent.on('close', () => resolve(code));
    setImmediate(write);
  });
  // The answer went before the cut, though a sender still writing may meet the cut first.
  assert.ok(status === 405 || status === null, String(status));
});

test('a save does not overwrite unseen a file changed in src/ since the page read it', async () => {
  const file = join(copy, 'src/keyboard.cpp');
  const read = source('keyboard.cpp');
  const outside = `${read}// an edit made in another editor\n`;
  const mine = `${read}// an edit made in the page\n`;
  writeFileSync(file, outside);
  try {
    const save = (base) => send({ path: '/edit/save',
      body: JSON.stringify({ files: { 'keyboard.cpp': mine }, base: { 'keyboard.cpp': base } }) });
    const refused = await save(read);
    assert.equal(refused.status, 409, refused.body);
    assert.match(refused.body, /^changed in src\/ since the page read it: src\/keyboard\.cpp; nothing was saved\n$/);
    assert.equal(source('keyboard.cpp'), outside);
    // Read again, the page may save over it.
    const saved = await save(outside);
    assert.equal(saved.status, 200, saved.body);
    assert.deepEqual(JSON.parse(saved.body).saved, ['keyboard.cpp']);
    assert.equal(source('keyboard.cpp'), mine);
  } finally {
    writeFileSync(file, read);
  }
});

test('ended by a signal during a build, the service leaves no compiler behind', async () => {
  const fifo = join(scratch, 'never-written-either');
  execFileSync('mkfifo', [fifo]);
  const from = server.log().length;
  const stuck = run({ ...every(), 'mouse.cpp': `#include "${fifo}"\n${every()['mouse.cpp']}` })
    .catch(() => null);
  await server.waitFor(/build \d+ started/, from);
  // The compiler is waiting on the FIFO once it is among the build's processes.
  while (!buildProcesses().some((line) => / -c /.test(line))) {
    await new Promise((resolve) => setImmediate(resolve));
  }
  process.kill(server.pid, 'SIGTERM');
  assert.equal(await server.ended, 143);
  await stuck;
  assert.deepEqual(buildProcesses(), []);
  server = null;
});

test('a save that a crash interrupted is finished whole, or dropped whole, at the next start', async () => {
  const saves = join(copy, 'build/web-edit/saves');
  const before = every();
  // Committed: mouse.cpp and render.cpp were to change, and mouse.cpp already had.
  mkdirSync(join(saves, 'committed'), { recursive: true });
  writeFileSync(join(saves, 'committed/render.cpp'), `${before['render.cpp']}// saved\n`);
  writeFileSync(join(saves, 'committed/manifest.json'), JSON.stringify(['mouse.cpp', 'render.cpp']));
  const mouse = source('mouse.cpp');
  // Not committed: a save of keyboard.cpp that never happened.
  mkdirSync(join(saves, 'new-0123456789ab'), { recursive: true });
  writeFileSync(join(saves, 'new-0123456789ab/keyboard.cpp'), '// never saved\n');
  const again = await startEditServer(copy);
  try {
    // Saves are settled before the service answers a save; a files call waits for nothing.
    const answer = await send({ url: again.url, path: '/edit/save', body: JSON.stringify({ files: {} }),
      headers: { 'X-Edit-Token': await pageToken(again.url) } });
    assert.equal(answer.status, 200, answer.body);
    assert.equal(source('render.cpp'), `${before['render.cpp']}// saved\n`);
    assert.equal(source('mouse.cpp'), mouse);
    assert.equal(source('keyboard.cpp'), before['keyboard.cpp']);
    assert.deepEqual(readdirSync(saves), []);
    assert.deepEqual(readdirSync(join(copy, 'src')).filter((name) => name.startsWith('.')), []);
  } finally {
    again.stop();
    await again.ended;
    writeFileSync(join(copy, 'src/render.cpp'), before['render.cpp']);
  }
});

test('a busy port is one line that says so, before anything is built', async () => {
  const busy = await startServer(scratch);
  try {
    const held = new URL(busy.url).port;
    const served = spawnSync(process.execPath,
      [join(top, 'tools/page-server/serve.mjs'), buildDirectory, held], { encoding: 'utf8' });
    assert.equal(served.status, 2);
    assert.equal(served.stderr.trim().split('\n').length, 1, served.stderr);
    assert.match(served.stderr, new RegExp(`port ${held} is in use by another program`));
    const page = spawnSync('bash', [join(top, 'tools/page'), held], { encoding: 'utf8' });
    assert.equal(page.status, 2);
    assert.equal(page.stdout, '');
    assert.match(page.stderr, new RegExp(`^tools/page: port ${held} is in use by another ` +
      `program: serve on another, e.g. tools/page ${Number(held) + 1}\n$`));
  } finally {
    busy.stop();
  }
});

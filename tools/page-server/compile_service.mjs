// SPDX-License-Identifier: MIT
// The page's compile service, for serve.mjs --edit: it gives the page the program's files of
// src/, compiles the page's edited copies of them with emscripten (an incremental build in
// build/web-edit/, outside src/) and saves them into src/ when asked. It is for this
// machine's own page, in the browser of whoever started it: every request must name the
// server's loopback address as its Host (a rebound name does not), and every call must come from
// its page (Origin) with this start's secret. The secret is in the address that the server prints
// at its start, never in what a plain request gets: opened once, it becomes a cookie of that
// browser alone, and the page that cookie fetches carries it. A refusal is a 4xx with a one-line
// reason, and changes nothing.
import { spawn } from 'node:child_process';
import { randomBytes, timingSafeEqual } from 'node:crypto';
import { constants } from 'node:fs';
import { access, lstat, mkdir, open, readFile, readdir, rename, rm, stat, writeFile }
  from 'node:fs/promises';
import { availableParallelism } from 'node:os';
import { dirname, join } from 'node:path';
import { compilerErrors, failure } from '../../page/compiler/messages.mjs';

export const maxBody = 256 * 1024;
// What of a refused body is still read, so that its sender gets the answer, and for how long.
const drainBytes = 16 * 1024 * 1024;
const drainSeconds = 10;
const buildSeconds = Number(process.env.GLUT_EVENTS_EDIT_TIME_LIMIT ?? 60);
const tokenHeader = 'x-edit-token';

class Refusal extends Error {
  constructor(status, reason) {
    super(reason);
    this.status = status;
  }
}

// The processes of a session (as `ps -s` lists them): a build's compilers lead process groups
// of their own (ninja makes them), but stay in the session that the build began.
async function sessionMembers(session) {
  const members = [];
  for (const entry of await readdir('/proc')) {
    if (/^\d+$/.test(entry)) {
      try {
        const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
        // pid (comm) state ppid pgrp session ...: comm may hold blanks and brackets.
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        // An ended process (a zombie, Z) waits only for its parent to take its status.
        if (Number(fields[3]) === session && fields[0] !== 'Z') {
          members.push(Number(entry));
        }
      } catch {
        // gone meanwhile
      }
    }
  }
  return members;
}

// Ends every process of the session, until none is left.
export async function endSession(session) {
  for (let members; (members = await sessionMembers(session)).length > 0;) {
    for (const pid of members) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // gone meanwhile
      }
    }
  }
}

// The sessions of the commands running now, for stopAll.
const running = new Set();

// Runs a command in a session of its own; resolves to its exit code (null if it was stopped)
// and its output. Stopping it ends the whole session: the compilers too.
function run(command, args, { cwd, env, seconds }) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { cwd, env, stdio: ['ignore', 'pipe', 'pipe'],
      detached: true });
    let output = '';
    child.stdout.on('data', (chunk) => { output += chunk; });
    child.stderr.on('data', (chunk) => { output += chunk; });
    // Once stopped, the session's ending: the command may end before its compilers do.
    let ending = null;
    if (child.pid) {
      running.add(child.pid);
    }
    const timer = seconds && setTimeout(() => {
      ending = endSession(child.pid);
    }, seconds * 1000);
    // Once the command and every process that holds its output have ended, and, if it was
    // stopped, every process of its session.
    child.on('close', async (code) => {
      clearTimeout(timer);
      await ending;
      running.delete(child.pid);
      resolve({ code: ending ? null : code, output });
    });
    child.on('error', (error) => {
      clearTimeout(timer);
      running.delete(child.pid);
      resolve({ code: -1, output: String(error) });
    });
  });
}

// Ends every build that runs: when the service itself ends.
export function stopAll() {
  return Promise.all([...running].map(endSession));
}

async function onPath(name) {
  for (const directory of (process.env.PATH ?? '').split(':').filter(Boolean)) {
    try {
      await access(join(directory, name), constants.X_OK);
      return join(directory, name);
    } catch {
      // not here
    }
  }
  return null;
}

// The service for the checkout at `checkout`, whose page (with source/files.txt naming the
// program's files) is served from `served`.
export async function editService({ checkout, served, log = () => {} }) {
  const secret = randomBytes(32).toString('hex');
  const src = join(checkout, 'src');
  const names = (await readFile(join(served, 'source/files.txt'), 'utf8'))
    .split('\n').filter(Boolean);
  const top = join(checkout, 'build/web-edit');
  const tree = join(top, 'tree');
  const binary = join(top, 'build');
  let address = null;
  let building = null;
  let builds = 0;

  // What the edit build compiles: the program's own build files, copied; a file whose text
  // is the same is left as it is, so that only what changed is built again.
  async function writeIfChanged(file, text) {
    try {
      if ((await readFile(file, 'utf8')) === text) {
        return;
      }
    } catch {
      // not there yet
    }
    await mkdir(dirname(file), { recursive: true });
    await writeFile(file, text);
  }
  async function copyTree(from, to) {
    for (const entry of await readdir(from, { withFileTypes: true })) {
      if (entry.name === 'node_modules' || entry.name === 'editor') {
        continue;
      }
      if (entry.isDirectory()) {
        await copyTree(join(from, entry.name), join(to, entry.name));
      } else if (entry.isFile()) {
        await writeIfChanged(join(to, entry.name), await readFile(join(from, entry.name), 'utf8'));
      }
    }
  }
  // A file of src/ that the program is made of: a plain file, or a refusal that says what it is
  // instead. A link or a missing file would have the build take an old copy of it.
  async function plainFile(name) {
    const path = join(src, name);
    let found;
    try {
      found = await lstat(path);
    } catch (error) {
      if (error.code === 'ENOENT') {
        throw new Refusal(409, `src/${name} is missing: the program is made of it (git checkout ` +
          `src/${name} brings it back)`);
      }
      throw error;
    }
    if (found.isSymbolicLink()) {
      throw new Refusal(409, `src/${name} is a symbolic link: the page edits and builds plain ` +
        'files only (put the file itself in src/)');
    }
    if (!found.isFile()) {
      throw new Refusal(409, `src/${name} is not a plain file: the page edits and builds plain ` +
        'files only');
    }
    return path;
  }

  // The program's files are those of src/, but for those the page gives; a file taken out of
  // src/ is taken out of the tree too.
  async function prepareTree(given = {}) {
    for (const name of names) {
      if (given[name] === undefined) {
        await plainFile(name);
      }
    }
    for (const part of ['calls', 'page']) {
      await copyTree(join(checkout, part), join(tree, part));
    }
    const kept = new Set();
    for (const entry of await readdir(src, { withFileTypes: true })) {
      if (entry.isFile() && !entry.name.startsWith('.')) {
        kept.add(entry.name);
        await writeIfChanged(join(tree, 'src', entry.name),
          given[entry.name] ?? await readFile(join(src, entry.name), 'utf8'));
      }
    }
    for (const name of names) {
      if (given[name] !== undefined && !kept.has(name)) {
        kept.add(name);
        await writeIfChanged(join(tree, 'src', name), given[name]);
      }
    }
    for (const name of await readdir(join(tree, 'src')).catch(() => [])) {
      if (!kept.has(name)) {
        await rm(join(tree, 'src', name), { recursive: true, force: true });
      }
    }
    for (const file of ['CMakeLists.txt', 'cmake/emscripten.cmake']) {
      await writeIfChanged(join(tree, file), await readFile(join(checkout, file), 'utf8'));
    }
  }

  // Ninja, llvm-ar itself rather than emscripten's Python wrapper of it, and emcc's start-up
  // check skipped: what is left of a one-file change is its compilation and the link. The
  // build's temporary files stay in its directory, even those of a build that is stopped.
  const env = { ...process.env, EMCC_SKIP_SANITY_CHECK: '1', TMPDIR: join(top, 'tmp') };
  async function configure() {
    await mkdir(env.TMPDIR, { recursive: true });
    try {
      await stat(join(binary, 'CMakeCache.txt'));
      return { code: 0, output: '' };
    } catch {
      // a new build directory
    }
    const ninja = await onPath('ninja');
    const options = ['-S', tree, '-B', binary, '-DCMAKE_BUILD_TYPE=Release',
      `-DCMAKE_TOOLCHAIN_FILE=${join(tree, 'cmake/emscripten.cmake')}`, '-DGLUT_EVENTS_WEB_EDIT=ON'];
    if (ninja) {
      options.push('-G', 'Ninja');
    }
    for (const [variable, tool] of [['CMAKE_AR', 'llvm-ar'], ['CMAKE_RANLIB', 'llvm-ranlib']]) {
      const found = await onPath(tool);
      if (found) {
        options.push(`-D${variable}=${found}`);
      }
    }
    const result = await run('cmake', options, { env, seconds: buildSeconds });
    if (result.code !== 0) {
      await rm(binary, { recursive: true, force: true });
    }
    return result;
  }
  async function build() {
    const configured = await configure();
    if (configured.code !== 0) {
      return configured;
    }
    return run('cmake', ['--build', binary, '--parallel', String(availableParallelism())],
      { env, seconds: buildSeconds });
  }

  async function body(request) {
    const tooLarge = () => new Refusal(413, `the request is larger than ${maxBody / 1024} KiB`);
    if (Number(request.headers['content-length'] ?? 0) > maxBody) {
      throw tooLarge();
    }
    // Read by events: an async iterator left early would destroy the request, and with it the
    // connection that the refusal is to go back on.
    const chunks = await new Promise((resolve, reject) => {
      const read = [];
      let size = 0;
      const take = (chunk) => {
        size += chunk.length;
        if (size > maxBody) {
          request.off('data', take);
          request.pause();
          reject(tooLarge());
        } else {
          read.push(chunk);
        }
      };
      request.on('data', take);
      request.once('end', () => resolve(read));
      request.once('error', reject);
    });
    let parsed;
    try {
      parsed = JSON.parse(Buffer.concat(chunks).toString('utf8'));
    } catch {
      throw new Refusal(400, 'the request is not JSON');
    }
    return parsed;
  }

  // The files of a request: an object of the program's file names and their texts, all
  // checked before anything is written.
  function files(parsed) {
    const given = parsed?.files;
    if (typeof given !== 'object' || given === null || Array.isArray(given)) {
      throw new Refusal(400, 'the request has no files');
    }
    for (const [name, text] of Object.entries(given)) {
      if (!names.includes(name)) {
        throw new Refusal(400, `not one of the program's files: ${name}`);
      }
      if (typeof text !== 'string') {
        throw new Refusal(400, `the text of ${name} is not a string`);
      }
    }
    return given;
  }

  async function current() {
    const texts = {};
    for (const name of names) {
      texts[name] = await readFile(await plainFile(name), 'utf8');
    }
    return texts;
  }

  // A save is all or none, across files and across a crash. The new texts are written and
  // flushed into a directory of the service's own (never into src/), which is then renamed to
  // `committed`: from that moment the save has happened, and each file is renamed into src/.
  // A start that finds `committed` finishes what a crash interrupted; one that finds an
  // uncommitted save drops it.
  const saves = join(top, 'saves');
  const committed = join(saves, 'committed');
  async function flushed(path) {
    const handle = await open(path, 'r');
    try {
      await handle.sync();
    } finally {
      await handle.close();
    }
  }
  async function finishSave() {
    let manifest;
    try {
      manifest = JSON.parse(await readFile(join(committed, 'manifest.json'), 'utf8'));
    } catch (error) {
      if (error.code === 'ENOENT') {
        return;
      }
      throw error;
    }
    for (const name of manifest) {
      // Renamed already where a crash came after it.
      await rename(join(committed, name), join(src, name)).catch((error) => {
        if (error.code !== 'ENOENT') {
          throw error;
        }
      });
    }
    await flushed(src);
    await rm(committed, { recursive: true, force: true });
  }
  async function recoverSaves() {
    await mkdir(saves, { recursive: true });
    await finishSave();
    for (const name of await readdir(saves)) {
      await rm(join(saves, name), { recursive: true, force: true });
    }
  }
  const recovered = recoverSaves();

  // `base`, where the page gives it, is each file's text as the page last read it from src/: a
  // file changed on disk since then is not overwritten unseen.
  async function save(given, base = {}) {
    await recovered;
    const now = await current();
    const moved = Object.keys(given).filter((name) => base[name] !== undefined &&
      base[name] !== now[name] && given[name] !== now[name]);
    if (moved.length > 0) {
      throw new Refusal(409, `changed in src/ since the page read ${moved.length > 1 ? 'them' : 'it'}: ` +
        `${moved.map((name) => `src/${name}`).join(', ')}; nothing was saved`);
    }
    const changed = Object.keys(given).filter((name) => given[name] !== now[name]);
    if (changed.length === 0) {
      return changed;
    }
    const staging = join(saves, `new-${randomBytes(6).toString('hex')}`);
    try {
      await mkdir(staging);
      for (const name of changed) {
        await writeFile(join(staging, name), given[name], { flag: 'wx' });
        await flushed(join(staging, name));
      }
      await writeFile(join(staging, 'manifest.json'), JSON.stringify(changed));
      await flushed(join(staging, 'manifest.json'));
      await flushed(staging);
      await rename(staging, committed);
      await flushed(saves);
    } catch (error) {
      await rm(staging, { recursive: true, force: true });
      throw error;
    }
    await finishSave();
    return changed;
  }

  // The last program that built and linked, whole: the page's Start again and every load of it
  // take it from here, never from the build directory that a failed link may leave half done.
  const programs = join(top, 'programs');
  let good = null;
  async function keep(number) {
    const into = join(programs, String(number));
    await rm(into, { recursive: true, force: true });
    await mkdir(into, { recursive: true });
    for (const file of ['program.js', 'program.wasm', 'settings.json']) {
      await writeFile(join(into, file), await readFile(join(binary, file)));
    }
    const old = good;
    good = into;
    if (old) {
      await rm(old, { recursive: true, force: true });
    }
  }

  // The first build, at the start: the page's first Run is then an incremental one.
  let warming = (async () => {
    await rm(programs, { recursive: true, force: true });
    await prepareTree().catch((error) => log(`the edit build cannot start: ${error.message}`));
    const result = await build();
    if (result.code === 0) {
      await keep(0);
    }
    log(result.code === 0 ? 'the edit build is ready'
      : `the edit build failed at the start:\n${result.output}`);
  })().finally(() => { warming = null; });

  async function compile(given) {
    if (building) {
      throw new Refusal(409, 'a build is running: wait for it to end');
    }
    const number = ++builds;
    const started = Date.now();
    log(`build ${number} started`);
    const result = await (building = (async () => {
      await warming;
      await prepareTree(given);
      return build();
    })().finally(() => { building = null; }));
    const seconds = (Date.now() - started) / 1000;
    log(`build ${number} ended in ${seconds.toFixed(1)} s`);
    const output = result.output.replaceAll(join(tree, 'src') + '/', 'src/');
    if (result.code === null) {
      return { built: false, errors: [], log: output,
        reason: `the build took longer than ${buildSeconds} s and was stopped` };
    }
    if (result.code !== 0) {
      const errors = compilerErrors(output);
      return { built: false, errors, log: output, reason: failure(errors, output) };
    }
    await keep(number);
    // The settings the new program was built with, for the page's texts that name them.
    const settings = JSON.parse(await readFile(join(good, 'settings.json'), 'utf8'));
    return { built: true, build: number, seconds, settings };
  }

  const calls = {
    '/edit/files': async () => ({ files: await current() }),
    '/edit/run': async (parsed) => compile(files(parsed)),
    '/edit/save': async (parsed) => ({
      saved: await save(files(parsed), parsed.base === undefined ? {} : files({ files: parsed.base })),
    }),
  };

  const cookie = () => `glut_events_edit_${address.port}`;
  function check(request) {
    const own = `127.0.0.1:${address.port}`;
    if (request.headers.host !== own) {
      throw new Refusal(403, `this server answers only requests for ${own}`);
    }
  }
  const isSecret = (given) => {
    const token = Buffer.from(String(given ?? ''));
    return token.length === secret.length && timingSafeEqual(token, Buffer.from(secret));
  };
  // The secret of the request's cookie, where it is this start's.
  function cookieSecret(request) {
    for (const part of String(request.headers.cookie ?? '').split(';')) {
      const [name, ...value] = part.trim().split('=');
      if (name === cookie() && isSecret(value.join('='))) {
        return true;
      }
    }
    return false;
  }

  return {
    // The address to open, once, in the browser that is to edit: it sets the cookie.
    address: () => `http://127.0.0.1:${address.port}/?secret=${secret}`,

    // The page, with the secret filled in for the browser whose cookie has it, and for no other.
    page: (text, request) => (cookieSecret(request)
      ? text.replace('<meta name="edit-token" content="">',
        `<meta name="edit-token" content="${secret}">`)
      : text),

    listening(server) {
      address = server.address();
    },

    // Handles the request if it is the service's (or refused); false if it is a file's.
    async handle(request, response) {
      try {
        check(request);
        const url = new URL(request.url, 'http://127.0.0.1');
        const path = url.pathname;
        if (url.searchParams.has('secret')) {
          if (!isSecret(url.searchParams.get('secret'))) {
            throw new Refusal(403, 'that is not this start\'s secret: open the address that ' +
              'tools/page printed when it started');
          }
          // The secret leaves the address (and the browser's history) for a cookie that only
          // this server's own pages are sent.
          response.writeHead(303, {
            Location: path,
            'Set-Cookie': `${cookie()}=${secret}; Path=/; HttpOnly; SameSite=Strict`,
            'Cache-Control': 'no-store',
          }).end();
          return true;
        }
        if (path.startsWith('/edit/program.')) {
          const file = { '/edit/program.js': 'program.js', '/edit/program.wasm': 'program.wasm' }[path];
          if (!file || request.method !== 'GET') {
            throw new Refusal(404, 'not found');
          }
          if (!good) {
            throw new Refusal(404, 'no edited program has been built yet: press Run');
          }
          const bytes = await readFile(join(good, file));
          response.writeHead(200, {
            'Content-Type': file.endsWith('.js') ? 'text/javascript; charset=utf-8' : 'application/wasm',
            'Cache-Control': 'no-store', 'X-Content-Type-Options': 'nosniff',
          }).end(bytes);
          return true;
        }
        if (!path.startsWith('/edit/')) {
          return false;
        }
        if (request.headers.origin !== `http://127.0.0.1:${address.port}`) {
          throw new Refusal(403, 'only this server\'s own page may call it (Origin ' +
            `${request.headers.origin ?? 'missing'})`);
        }
        if (!isSecret(request.headers[tokenHeader])) {
          throw new Refusal(403, 'the request lacks the secret that this server gave its page');
        }
        if (request.method !== 'POST') {
          throw new Refusal(405, 'only POST is answered here');
        }
        const call = calls[path];
        if (!call) {
          throw new Refusal(404, `no such call: ${path}`);
        }
        const answer = await call(await body(request));
        response.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' })
          .end(JSON.stringify(answer));
      } catch (error) {
        const status = error instanceof Refusal ? error.status : 500;
        if (status === 500) {
          log(`error: ${error.stack}`);
        }
        refuse(request, response, status, error.message);
      }
      return true;
    },

    // Ends the builds that run, compilers and all.
    stop: stopAll,
  };
}

// Answers a request with a refusal, its reason on one line, and closes the connection. A body
// still coming is read and dropped first, as far as a bound, so that the sender gets the answer
// rather than a connection reset under its writes; past the bound, the answer goes and the
// connection is cut.
export function refuse(request, response, status, reason, headers = {}) {
  const answer = () => {
    if (!response.headersSent) {
      response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8',
        Connection: 'close', ...headers }).end(`${reason}\n`);
    }
  };
  const bodyComing = !request.complete && (Number(request.headers['content-length'] ?? 0) > 0 ||
    request.headers['transfer-encoding'] !== undefined);
  if (!bodyComing) {
    answer();
    return;
  }
  let read = 0;
  const cut = () => {
    answer();
    response.once('finish', () => request.socket.destroy());
  };
  const timer = setTimeout(cut, drainSeconds * 1000);
  request.on('data', (chunk) => {
    read += chunk.length;
    if (read > drainBytes) {
      clearTimeout(timer);
      cut();
    }
  });
  request.once('end', () => {
    clearTimeout(timer);
    answer();
  });
  request.once('close', () => clearTimeout(timer));
  request.resume();
}

// SPDX-License-Identifier: MIT
// The page's compile service, for serve.mjs --edit: it gives the page the program's files of
// src/, compiles the page's edited copies of them with emscripten (an incremental build in
// build/web-edit/, outside src/) and saves them into src/ when asked. It is for this
// machine's own page alone: every request must name the server's loopback address as its Host
// (a rebound name does not), every call must come from its page (Origin) with the secret that
// the page got from this start of the server. A refusal is a 4xx with a one-line reason, and
// changes nothing.
import { spawn } from 'node:child_process';
import { randomBytes, timingSafeEqual } from 'node:crypto';
import { constants, createReadStream } from 'node:fs';
import { access, mkdir, readFile, readdir, rename, rm, stat, writeFile } from 'node:fs/promises';
import { availableParallelism } from 'node:os';
import { dirname, join } from 'node:path';
import { compilerErrors, failure } from '../../page/compiler/messages.mjs';

export const maxBody = 256 * 1024;
const buildSeconds = Number(process.env.GLUT_EVENTS_EDIT_TIME_LIMIT ?? 60);
const tokenHeader = 'x-edit-token';

class Refusal extends Error {
  constructor(status, reason) {
    super(reason);
    this.status = status;
  }
}

// Runs a command; resolves to its exit code (null if it was stopped) and its output.
function run(command, args, { cwd, env, seconds }) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { cwd, env, stdio: ['ignore', 'pipe', 'pipe'],
      detached: true });
    let output = '';
    child.stdout.on('data', (chunk) => { output += chunk; });
    child.stderr.on('data', (chunk) => { output += chunk; });
    let late = false;
    const timer = seconds && setTimeout(() => {
      late = true;
      process.kill(-child.pid, 'SIGKILL');
    }, seconds * 1000);
    child.on('close', (code) => {
      clearTimeout(timer);
      resolve({ code: late ? null : code, output });
    });
    child.on('error', (error) => {
      clearTimeout(timer);
      resolve({ code: -1, output: String(error) });
    });
  });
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
  // The program's files are those of src/, but for those the page gives.
  async function prepareTree(given = {}) {
    for (const part of ['calls', 'page']) {
      await copyTree(join(checkout, part), join(tree, part));
    }
    for (const entry of await readdir(src, { withFileTypes: true })) {
      if (entry.isFile() && !entry.name.startsWith('.')) {
        await writeIfChanged(join(tree, 'src', entry.name),
          given[entry.name] ?? await readFile(join(src, entry.name), 'utf8'));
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

  // The first build, at the start: the page's first Run is then an incremental one.
  let warming = (async () => {
    await prepareTree();
    const result = await build();
    log(result.code === 0 ? 'the edit build is ready'
      : `the edit build failed at the start:\n${result.output}`);
  })().finally(() => { warming = null; });

  async function body(request) {
    const length = Number(request.headers['content-length'] ?? 0);
    if (length > maxBody) {
      throw new Refusal(413, `the request is larger than ${maxBody / 1024} KiB`);
    }
    const chunks = [];
    let size = 0;
    for await (const chunk of request) {
      size += chunk.length;
      if (size > maxBody) {
        throw new Refusal(413, `the request is larger than ${maxBody / 1024} KiB`);
      }
      chunks.push(chunk);
    }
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
      texts[name] = await readFile(join(src, name), 'utf8');
    }
    return texts;
  }

  // Each file written beside itself, then renamed over it: a reader sees the old text or the
  // new, never a part. All are written before any is renamed.
  async function save(given) {
    const now = await current();
    const changed = Object.keys(given).filter((name) => given[name] !== now[name]);
    const written = [];
    try {
      for (const name of changed) {
        const temporary = join(src, `.${name}.${randomBytes(6).toString('hex')}.tmp`);
        await writeFile(temporary, given[name], { flag: 'wx' });
        written.push([temporary, join(src, name)]);
      }
    } catch (error) {
      await Promise.all(written.map(([temporary]) => rm(temporary, { force: true })));
      throw error;
    }
    for (const [temporary, file] of written) {
      await rename(temporary, file);
    }
    return changed;
  }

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
    // The settings the new program was built with, for the page's texts that name them.
    const settings = JSON.parse(await readFile(join(binary, 'settings.json'), 'utf8'));
    return { built: true, build: number, seconds, settings };
  }

  const calls = {
    '/edit/files': async () => ({ files: await current() }),
    '/edit/run': async (parsed) => compile(files(parsed)),
    '/edit/save': async (parsed) => ({ saved: await save(files(parsed)) }),
  };

  function check(request) {
    const own = `127.0.0.1:${address.port}`;
    if (request.headers.host !== own) {
      throw new Refusal(403, `this server answers only requests for ${own}`);
    }
  }

  return {
    // The page, with the secret filled in: only a page whose Host is this server's gets it.
    page: (text) => text.replace('<meta name="edit-token" content="">',
      `<meta name="edit-token" content="${secret}">`),

    listening(server) {
      address = server.address();
    },

    // Handles the request if it is the service's (or refused); false if it is a file's.
    async handle(request, response) {
      try {
        check(request);
        const path = new URL(request.url, 'http://127.0.0.1').pathname;
        if (path.startsWith('/edit/program.')) {
          const file = { '/edit/program.js': 'program.js', '/edit/program.wasm': 'program.wasm' }[path];
          if (!file || request.method !== 'GET') {
            throw new Refusal(404, 'not found');
          }
          response.writeHead(200, {
            'Content-Type': file.endsWith('.js') ? 'text/javascript; charset=utf-8' : 'application/wasm',
            'Cache-Control': 'no-store', 'X-Content-Type-Options': 'nosniff',
          });
          createReadStream(join(binary, file)).pipe(response);
          return true;
        }
        if (!path.startsWith('/edit/')) {
          return false;
        }
        if (request.headers.origin !== `http://127.0.0.1:${address.port}`) {
          throw new Refusal(403, 'only this server\'s own page may call it (Origin ' +
            `${request.headers.origin ?? 'missing'})`);
        }
        const token = Buffer.from(String(request.headers[tokenHeader] ?? ''));
        if (token.length !== secret.length || !timingSafeEqual(token, Buffer.from(secret))) {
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
        // The rest of a refused body is not read: the connection is closed after the answer.
        response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8',
          Connection: 'close' }).end(`${error.message}\n`);
        request.resume();
      }
      return true;
    },
  };
}

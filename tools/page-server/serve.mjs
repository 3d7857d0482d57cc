// SPDX-License-Identifier: MIT
// Serves the page's files of the web build's directory to this machine alone (127.0.0.1), and
// nothing else of it (no build files, caches or logs) and nothing outside it; with --edit, the
// page's compile service too (compile_service.mjs), for the checkout CHECKOUT.
//   node tools/page-server/serve.mjs [DIRECTORY] [PORT] [--edit CHECKOUT] [--open]
//   (defaults: build/web, 8080; port 0: any)
// Prints "serving http://127.0.0.1:PORT/" once it listens and, with --edit, the address with the
// secret to open; --open opens that in the desktop's browser.
import { spawn } from 'node:child_process';
import { createReadStream } from 'node:fs';
import { readFile, realpath, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { basename, extname, resolve, sep } from 'node:path';
import { editService, refuse } from './compile_service.mjs';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
  '.cpp': 'text/plain; charset=utf-8',
  '.h': 'text/plain; charset=utf-8',
  '.md': 'text/plain; charset=utf-8',
  '.json': 'application/json',
  '.css': 'text/css; charset=utf-8',
  '.tar': 'application/x-tar',
};
// The build's own files beside the page's, never served.
const buildDirectories = new Set(['CMakeFiles', 'node_modules', 'npm-cache']);
const buildFiles = new Set(['CMakeCache.txt', 'compile_commands.json', 'package.json',
  'package-lock.json']);
const isPagesFile = (path) => Object.hasOwn(types, extname(path)) &&
  !buildFiles.has(basename(path)) &&
  path.split('/').every((part) => !part.startsWith('.') && !buildDirectories.has(part));

const args = process.argv.slice(2);
const openAt = args.indexOf('--open');
const openBrowser = openAt >= 0 && args.splice(openAt, 1);
const editAt = args.indexOf('--edit');
const checkout = editAt >= 0 ? args.splice(editAt, 2)[1] : null;
const root = await realpath(args[0] ?? 'build/web');
const port = Number(args[1] ?? 8080);
const service = checkout &&
  await editService({ checkout: await realpath(checkout), served: root, log: console.log });

// The file a request names, or null: anything that resolves (through "..", an encoded
// slash or a symbolic link) to a place outside the root is not served.
async function fileFor(url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch {
    return null;
  }
  if (path.includes('\0')) {
    return null;
  }
  if (path.endsWith('/')) {
    path += 'index.html';
  }
  if (!isPagesFile(path)) {
    return null;
  }
  try {
    const file = await realpath(resolve(root, '.' + path));
    if (!file.startsWith(root + sep) || !(await stat(file)).isFile()) {
      return null;
    }
    return file;
  } catch {
    return null;
  }
}

const server = createServer(async (request, response) => {
  // No other site's page may frame this one, with its Run and Save.
  response.setHeader('Content-Security-Policy', "frame-ancestors 'self'");
  response.setHeader('X-Frame-Options', 'SAMEORIGIN');
  if (service && await service.handle(request, response)) {
    return;
  }
  const own = `127.0.0.1:${server.address().port}`;
  if (request.headers.host !== own) {
    refuse(request, response, 403, `this server answers only requests for ${own}`);
    return;
  }
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    refuse(request, response, 405, 'only GET and HEAD are answered here', { Allow: 'GET, HEAD' });
    return;
  }
  const file = await fileFor(request.url);
  if (!file) {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    return;
  }
  // The page that may carry the service's secret is kept in no cache.
  const withSecret = service && file === `${root}${sep}index.html`;
  response.writeHead(200, {
    'Content-Type': types[extname(file)] ?? 'application/octet-stream',
    'Cache-Control': withSecret ? 'no-store' : 'no-cache',
    'X-Content-Type-Options': 'nosniff',
  });
  if (request.method === 'HEAD') {
    response.end();
  } else if (withSecret) {
    response.end(service.page(await readFile(file, 'utf8'), request));
  } else {
    createReadStream(file).on('error', () => response.destroy()).pipe(response);
  }
});
// A request's headers and body must come within these; a build's answer may take longer.
server.headersTimeout = 20 * 1000;
server.requestTimeout = 30 * 1000;

server.on('error', (error) => {
  if (error.code === 'EADDRINUSE') {
    console.error(`port ${port} is in use by another program: serve on another, e.g. ` +
      `tools/page ${port + 1}`);
  } else {
    console.error(`cannot serve on 127.0.0.1:${port}: ${error.message}`);
  }
  process.exit(2);
});

// Ended by a signal, it ends its builds first, compilers and all.
for (const [signal, status] of [['SIGINT', 130], ['SIGTERM', 143], ['SIGHUP', 129]]) {
  process.once(signal, async () => {
    await service?.stop();
    process.exit(status);
  });
}

server.listen(port, '127.0.0.1', () => {
  service?.listening(server);
  console.log(`serving http://127.0.0.1:${server.address().port}/ (${root})`);
  if (service) {
    console.log(`to edit and run the program in the page, open ${service.address()}`);
    if (openBrowser) {
      spawn('xdg-open', [service.address()], { stdio: 'ignore', detached: true })
        .on('error', () => {}).unref();
    }
  }
});

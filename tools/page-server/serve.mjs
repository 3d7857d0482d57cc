// SPDX-License-Identifier: MIT
// Serves the web build's directory to this machine alone (127.0.0.1), and nothing outside it;
// with --edit, the page's compile service too (edit.mjs), for the checkout CHECKOUT.
//   node tools/page-server/serve.mjs [DIRECTORY] [PORT] [--edit CHECKOUT]
//   (defaults: build/web, 8080; port 0: any)
// Prints "serving http://127.0.0.1:PORT/" once it listens.
import { createReadStream } from 'node:fs';
import { readFile, realpath, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, resolve, sep } from 'node:path';
import { editService } from './compile_service.mjs';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
  '.cpp': 'text/plain; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
};

const args = process.argv.slice(2);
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
  if (service && await service.handle(request, response)) {
    return;
  }
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  const file = await fileFor(request.url);
  if (!file) {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    return;
  }
  // The page that carries the service's secret is kept in no cache.
  const withSecret = service && file === `${root}${sep}index.html`;
  response.writeHead(200, {
    'Content-Type': types[extname(file)] ?? 'application/octet-stream',
    'Cache-Control': withSecret ? 'no-store' : 'no-cache',
    'X-Content-Type-Options': 'nosniff',
  });
  if (request.method === 'HEAD') {
    response.end();
  } else if (withSecret) {
    response.end(service.page(await readFile(file, 'utf8')));
  } else {
    createReadStream(file).pipe(response);
  }
});

server.listen(port, '127.0.0.1', () => {
  service?.listening(server);
  console.log(`serving http://127.0.0.1:${server.address().port}/ (${root})`);
});

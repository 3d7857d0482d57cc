// Serves the web build's directory to this machine alone (127.0.0.1), and nothing outside it.
//   node tools/web/serve.mjs [DIRECTORY] [PORT]     (defaults: build/web, 8080; port 0: any)
// Prints "serving http://127.0.0.1:PORT/" once it listens.
import { createReadStream } from 'node:fs';
import { realpath, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, resolve, sep } from 'node:path';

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

const root = await realpath(process.argv[2] ?? 'build/web');
const port = Number(process.argv[3] ?? 8080);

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
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  const file = await fileFor(request.url);
  if (!file) {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    return;
  }
  response.writeHead(200, {
    'Content-Type': types[extname(file)] ?? 'application/octet-stream',
    'Cache-Control': 'no-cache',
    'X-Content-Type-Options': 'nosniff',
  });
  if (request.method === 'HEAD') {
    response.end();
    return;
  }
  createReadStream(file).pipe(response);
});

server.listen(port, '127.0.0.1', () => {
  console.log(`serving http://127.0.0.1:${server.address().port}/ (${root})`);
});

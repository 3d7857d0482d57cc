// SPDX-License-Identifier: MIT
// The static server: it serves the build directory, nothing outside it, and listens on the
// loopback address alone.
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { networkInterfaces } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startServer } from '../../browser/chromium.mjs';
import { scratchDirectory } from '../../browser/build.mjs';

let scratch, server, port;
before(async () => {
  // A served directory with a secret beside it, and a link that points at the secret.
  scratch = scratchDirectory('serve-');
  mkdirSync(join(scratch, 'site'));
  writeFileSync(join(scratch, 'site', 'index.html'), '<!doctype html><title>site</title>');
  writeFileSync(join(scratch, 'site', 'index.wasm'), Buffer.from([0, 97, 115, 109]));
  writeFileSync(join(scratch, 'secret.txt'), 'not to be served');
  symlinkSync(join(scratch, 'secret.txt'), join(scratch, 'site', 'link.txt'));
  server = await startServer(join(scratch, 'site'));
  port = Number(new URL(server.url).port);
});
after(() => {
  server?.stop();
  rmSync(scratch, { recursive: true, force: true });
});

// Sends a request with the path exactly as given (no normalisation by a URL parser).
function get(path, { host = '127.0.0.1', method = 'GET' } = {}) {
  return new Promise((resolve, reject) => {
    const req = request({ host, port, path, method }, (response) => {
      let body = '';
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, type: response.headers['content-type'], body }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('serves the build directory, with the types a browser needs', async () => {
  const page = await get('/');
  assert.equal(page.status, 200);
  assert.match(page.type, /^text\/html/);
  assert.equal((await get('/index.wasm')).type, 'application/wasm');
  assert.equal((await get('/index.html', { method: 'POST' })).status, 405);
});

test('serves nothing outside the build directory', async () => {
  for (const path of ['/../secret.txt', '/%2e%2e/secret.txt', '/..%2fsecret.txt', '/link.txt',
    '/%00index.html', '/nothing-here', '//etc/passwd']) {
    const response = await get(path);
    assert.equal(response.status, 404, path);
    assert.doesNotMatch(response.body, /not to be served/, path);
  }
});

test('listens on the loopback address only', async () => {
  const others = Object.values(networkInterfaces()).flat()
    .filter((address) => address.family === 'IPv4' && !address.internal)
    .map((address) => address.address);
  for (const host of others) {
    await assert.rejects(get('/', { host }), { code: 'ECONNREFUSED' }, host);
  }
  assert.equal((await get('/', { host: '127.0.0.1' })).status, 200);
});

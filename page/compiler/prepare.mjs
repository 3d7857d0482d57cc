// SPDX-License-Identifier: MIT
// Makes the page's compiler folder (compiler/ beside the page) from the pinned npm package of
// clang and LLD in WebAssembly and from this build's emscripten: the package's modules as they
// are; its resource file cut to the clang headers wasm needs, with the
// emscripten sysroot's headers that a GLUT program may use; compile.json, the flags that match
// the host's ABI (read from em++ -v, whatever its version) and what the host exports; the
// licences of all of it.
//   node prepare.mjs PACKAGE EMXX SYMBOLS REGISTRATIONS OUT
// PACKAGE: node_modules/@yowasp/clang; SYMBOLS: the host's exports (exports.mjs);
// REGISTRATIONS: the glut*Func names the calls view takes, separated by ";".
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync }
  from 'node:fs';
import { join } from 'node:path';

const [pkg, emxx, symbolsFile, registrations, out] = process.argv.slice(2);
mkdirSync(out, { recursive: true });

// The flags of em++'s compiler that decide the ABI and the headers' view of the target, as it
// compiles a side module.
const shown = spawnSync(emxx, ['-v', '-fsyntax-only', '-sSIDE_MODULE=1', '-x', 'c++', '/dev/null'],
  { encoding: 'utf8' });
const listed = `${shown.stdout}\n${shown.stderr}`;
const line = listed.split('\n').find((each) => each.includes(' -cc1 '));
if (!line) {
  throw new Error(`${emxx} -v shows no compiler command`);
}
const words = line.trim().split(/\s+/).map((word) => word.replace(/^"(.*)"$/, '$1'));
const defines = [];
const flags = [];
let sysroot = null;
for (let i = 0; i < words.length; i++) {
  const word = words[i];
  if (word === '-D') {
    defines.push(`-D${words[++i]}`);
  } else if (word.startsWith('-D')) {
    defines.push(word);
  } else if (word === '-isysroot') {
    sysroot = words[++i];
  } else if (word === '-fvisibility') {
    flags.push(`-fvisibility=${words[++i]}`);
  } else if (word.startsWith('-fvisibility=')) {
    flags.push(word);
  } else if (['-fno-threadsafe-statics', '-fignore-exceptions', '-iwithsysroot/include/compat']
    .includes(word)) {
    flags.push(word);
  }
}
if (!sysroot) {
  throw new Error(`${emxx} -v names no sysroot`);
}

// A tar (ustar, names of at most 100 bytes, each directory before what it holds), as the
// package's loader reads it, mounted at /usr in the compiler's file system.
function tar(entries) {
  const blocks = [];
  for (const [name, data] of entries) {
    if (Buffer.byteLength(name) > 100) {
      throw new Error(`a name too long for the compiler's file system: ${name}`);
    }
    const header = Buffer.alloc(512);
    header.write(name, 0);
    const field = (offset, length, value) =>
      header.write(value.toString(8).padStart(length - 1, '0') + '\0', offset);
    field(100, 8, data ? 0o644 : 0o755);
    field(108, 8, 0);
    field(116, 8, 0);
    field(124, 12, data ? data.length : 0);
    field(136, 12, 0);
    header.write(data ? '0' : '5', 156);
    header.write('ustar\x0000', 257);
    header.fill(' ', 148, 156);
    let sum = 0;
    for (const byte of header) {
      sum += byte;
    }
    header.write(sum.toString(8).padStart(6, '0') + '\0 ', 148);
    blocks.push(header);
    if (data) {
      blocks.push(data, Buffer.alloc((512 - (data.length % 512)) % 512));
    }
  }
  blocks.push(Buffer.alloc(1024));
  return Buffer.concat(blocks);
}

// The package's own tar, read the same way.
function untar(buffer) {
  const files = new Map();
  for (let at = 0; at + 512 <= buffer.length;) {
    const name = buffer.toString('utf8', at, at + 100).replace(/\0.*$/s, '');
    if (!name) {
      break;
    }
    const size = parseInt(buffer.toString('utf8', at + 124, at + 136).replace(/\0.*$/s, ''), 8);
    if (buffer[at + 156] === '0'.charCodeAt(0)) {
      files.set(name, buffer.subarray(at + 512, at + 512 + size));
    }
    at += 512 + Math.ceil(size / 512) * 512;
  }
  return files;
}

// Of clang's own headers, those that are not another target's (the C library's headers come
// from the sysroot).
const clangHeader = /^include\/(__float_|__stdarg_|__stddef_)[a-z_]+\.h$|^include\/(float|inttypes|iso646|limits|stdalign|stdarg|stdatomic|stdbool|stdckdint|stddef|stdint|stdnoreturn|tgmath|unwind|varargs|wasm_simd128)\.h$/;
// Of the sysroot's, all but the libraries that are not emscripten's GLUT and OpenGL, the
// sanitizers' and C++'s experimental ones.
const leftOut = new Set(['AL', 'EGL', 'GLES', 'GLES2', 'GLES3', 'GLFW', 'SDL', 'X11', 'webgl',
  'webgpu', 'sanitizer', 'c++/v1/experimental'].map((name) => `sysroot/include/${name}`));
const entries = [['include', null]];
for (const [name, data] of untar(readFileSync(join(pkg, 'gen/llvm-resources.tar')))) {
  if (clangHeader.test(name)) {
    entries.push([name, data]);
  }
}
entries.push(['sysroot', null]);
function addTree(from, to) {
  entries.push([to, null]);
  for (const name of readdirSync(from).sort()) {
    const path = join(from, name);
    if (statSync(path).isDirectory()) {
      if (!leftOut.has(`${to}/${name}`)) {
        addTree(path, `${to}/${name}`);
      }
    } else if (name.endsWith('.h') || !name.includes('.')) {
      entries.push([`${to}/${name}`, readFileSync(path)]);
    }
  }
}
addTree(join(sysroot, 'include'), 'sysroot/include');
writeFileSync(join(out, 'llvm-resources.tar'), tar(entries));

// The package's modules, as they are (its loader is bundled into the page's Worker).
for (const name of readdirSync(join(pkg, 'gen'))) {
  if (name.endsWith('.wasm')) {
    copyFileSync(join(pkg, 'gen', name), join(out, name));
  }
}

const version = JSON.parse(readFileSync(join(pkg, 'package.json'), 'utf8')).version;
const config = {
  compiler: `@yowasp/clang ${version}`,
  // The headers are mounted at /usr: the sysroot is /usr/sysroot.
  compile: ['--target=wasm32-unknown-emscripten', '--sysroot=/usr/sysroot', '-std=c++17', '-O2',
    '-fPIC', '-fno-color-diagnostics', ...defines, ...flags],
  registrations: registrations.split(';').filter(Boolean),
  link: ['--import-undefined', '--import-memory', '--export-dynamic', '--no-gc-sections',
    '--export-if-defined=__main_argc_argv', '--export-if-defined=__original_main',
    '--unresolved-symbols=import-dynamic', '--experimental-pic', '-shared'],
  library: JSON.parse(readFileSync(symbolsFile, 'utf8')),
  // What the first Run fetches, for its progress.
  bytes: Object.fromEntries(readdirSync(out).filter((name) => /\.(wasm|tar)$/.test(name))
    .map((name) => [name, statSync(join(out, name)).size])),
};
writeFileSync(join(out, 'compile.json'), `${JSON.stringify(config, null, 1)}\n`);

// The licences: clang and LLD (LLVM's licence, as Debian ships its text), the package's own
// (ISC, in its package.json), and the sysroot's headers (emscripten's, musl and libc++ among them).
const licences = join(out, 'licences');
mkdirSync(licences, { recursive: true });
const llvmCopyright = readdirSync('/usr/share/doc').filter((name) => /^llvm-\d+$/.test(name))
  .map((name) => `/usr/share/doc/${name}/copyright`).find((path) => existsSync(path));
for (const [from, to] of [[llvmCopyright, 'llvm.txt'],
  ['/usr/share/doc/emscripten/copyright', 'emscripten.txt'],
  [join(sysroot, '../../system/lib/libc/musl/COPYRIGHT'), 'musl.txt']]) {
  if (from && existsSync(from)) {
    copyFileSync(from, join(licences, to));
  }
}
const { author, license } = JSON.parse(readFileSync(join(pkg, 'package.json'), 'utf8'));
writeFileSync(join(licences, 'README.txt'), `The compiler in this folder and its headers

llvm.core*.wasm: clang ${version.split('-')[0]} and LLD, compiled to WebAssembly by the npm
package @yowasp/clang ${version}. LLVM's licence: Apache License 2.0 with LLVM Exceptions; its
text is in llvm.txt.

worker.js: the page's Worker, with the package's loader, licence ${license}, by ${author}:

  Permission to use, copy, modify, and/or distribute this software for any purpose with or
  without fee is hereby granted, provided that the above copyright notice and this permission
  notice appear in all copies.

  THE SOFTWARE IS PROVIDED "AS IS" AND THE AUTHOR DISCLAIMS ALL WARRANTIES WITH REGARD TO THIS
  SOFTWARE INCLUDING ALL IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS. IN NO EVENT SHALL
  THE AUTHOR BE LIABLE FOR ANY SPECIAL, DIRECT, INDIRECT, OR CONSEQUENTIAL DAMAGES OR ANY
  DAMAGES WHATSOEVER RESULTING FROM LOSS OF USE, DATA OR PROFITS, WHETHER IN AN ACTION OF
  CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION, ARISING OUT OF OR IN CONNECTION WITH THE USE
  OR PERFORMANCE OF THIS SOFTWARE.

llvm-resources.tar: clang's own headers (LLVM's licence, llvm.txt) and the headers of
emscripten's sysroot: emscripten (MIT or NCSA), musl (MIT, musl.txt), libc++ (Apache License
2.0 with LLVM Exceptions), Mesa's and Khronos' OpenGL headers (MIT-style) and freeglut's
(MIT); Debian's record of each is in emscripten.txt.

host.js, host.wasm: emscripten's runtime, its GLUT and OpenGL emulation, musl and libc++,
built with this project (MIT), under the same licences.
`);

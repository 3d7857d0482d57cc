// SPDX-License-Identifier: MIT
// Builds the learner's files into a side module of the page's host, with clang and LLD in
// WebAssembly (`commands`, from @yowasp/clang): each .cpp compiled with the host's flags and
// the calls view's renames, its object kept until its text or a header's changes; the settings
// of config.h compiled beside them; all linked. It runs in the page's Worker (worker.mjs), and
// under node for the benchmarks.
import { compilerErrors, failure } from './messages.mjs';

// The library headers that take most of a file's compile time, made into a precompiled
// header once the first build is done (prepare): each file that includes one of them is then
// compiled with it.
const common = ['iostream', 'string'];
const precompiled = common.map((name) => `#include <${name}>\n`).join('');
const usesCommon = new RegExp(`^\\s*#\\s*include\\s*<(${common.join('|')})>`, 'm');

// What the host's dynamic linker gives every side module, beside the host's exports.
const linkerGives = new Set(['memory', '__indirect_function_table', '__stack_pointer',
  '__memory_base', '__table_base']);

// `config`: compile.json; `page`: the texts of settings.h and of the settings' file.
export function builder({ commands, config, page }) {
  const kept = new Map();
  let header = null;
  const library = new Set(config.library);
  const renames = config.registrations.map((name) => `-D${name}=__wrap_${name}`);

  // Runs a command on a tree of files; resolves to its files and output, and whether it ended
  // well.
  async function run(command, args, files) {
    let output = '';
    const decoder = new TextDecoder();
    const write = (bytes) => {
      if (bytes) {
        output += decoder.decode(bytes, { stream: true });
      }
    };
    try {
      const result = await commands[command](args, files, { stdout: write, stderr: write,
        decodeASCII: false });
      return { ok: true, files: result, output };
    } catch (error) {
      if (error.code === undefined) {
        throw error;
      }
      return { ok: false, files: {}, output };
    }
  }

  // One object: from the cache, or compiled. `key` holds every text it may depend on.
  async function object(name, key, tree) {
    const found = kept.get(name);
    if (found?.key === key) {
      return { object: found.object, output: '' };
    }
    const withHeader = header && usesCommon.test(new TextDecoder().decode(
      name.startsWith('src/') ? tree.src[name.slice(4)] : tree.page['settings.cpp']));
    const result = await run('clang++', [...config.compile, ...renames, '-Isrc',
      ...(withHeader ? ['-include-pch', 'common.pch'] : []), '-c', name, '-o', 'out.o'],
    withHeader ? { ...tree, ...header } : tree);
    if (!result.ok) {
      kept.delete(name);
      return { object: null, output: result.output };
    }
    kept.set(name, { key, object: result.files['out.o'] });
    return { object: result.files['out.o'], output: result.output };
  }

  // The names the module takes from outside that the host lacks.
  function missing(wasm) {
    const module = new WebAssembly.Module(wasm);
    const own = new Set(WebAssembly.Module.exports(module).map((each) => each.name));
    return [...new Set(WebAssembly.Module.imports(module).map((each) => each.name))]
      .filter((name) => !own.has(name) && !library.has(name) && !linkerGives.has(name));
  }

  async function readable(names) {
    const result = await run('c++filt', names, {});
    const lines = result.output.trim().split('\n');
    return lines.length === names.length ? lines : names;
  }

  // Resolves to { built, wasm, errors, reason, log, seconds }.
  async function build(files) {
    const started = performance.now();
    const encoder = new TextEncoder();
    const headers = Object.keys(files).filter((name) => !name.endsWith('.cpp')).sort()
      .map((name) => `${name}\n${files[name]}`).join('\0');
    const src = Object.fromEntries(Object.entries(files)
      .map(([name, text]) => [name, encoder.encode(text)]));
    const tree = { src, page: { 'settings.h': page.header, 'settings.cpp': page.settings } };
    const objects = {};
    let log = '';
    const sources = Object.keys(files).filter((name) => name.endsWith('.cpp')).sort();
    for (const name of sources) {
      const made = await object(`src/${name}`, `${files[name]}\0${headers}`, tree);
      log += made.output;
      if (made.object) {
        objects[`${name}.o`] = made.object;
      }
    }
    const settings = await object('page/settings.cpp', headers, tree);
    log += settings.output;
    const seconds = () => (performance.now() - started) / 1000;
    const failed = (reason, errors = []) =>
      ({ built: false, errors, reason, log, seconds: seconds() });
    if (Object.keys(objects).length < sources.length || !settings.object) {
      const errors = compilerErrors(log);
      return failed(failure(errors, log), errors);
    }
    objects['settings.o'] = settings.object;
    const linked = await run('wasm-ld', ['--whole-archive', ...Object.keys(objects),
      '--no-whole-archive', ...config.link, '-o', 'program.wasm'], objects);
    log += linked.output;
    if (!linked.ok) {
      return failed(failure([], linked.output));
    }
    const wasm = linked.files['program.wasm'];
    const lacking = missing(wasm);
    if (lacking.length) {
      const names = await readable(lacking);
      return failed(`the program uses ${names.join(', ')}, which the page's programs do not ` +
        'have (build it on a desktop to use them)');
    }
    return { built: true, wasm, errors: [], log, seconds: seconds() };
  }

  // Makes the precompiled header; the builds after it use it.
  async function prepare() {
    const made = await run('clang++', [...config.compile, ...renames, '-x', 'c++-header',
      'common.h', '-o', 'common.pch'], { 'common.h': precompiled });
    if (made.ok) {
      header = { 'common.h': precompiled, 'common.pch': made.files['common.pch'] };
    }
  }

  return { build, prepare };
}

// SPDX-License-Identifier: MIT
// The results files of the page's benchmarks (bench/results/NAME.md), in the shape of the
// desktop benchmarks' (bench/results.h): the table, with when, how and on what machine it was
// measured. Written when the benchmark is given --write, and by nothing else.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { cpus, loadavg, release } from 'node:os';
import { basename } from 'node:path';

// The command line, its one number (or `fallback`), and whether --write was given.
export function startRun(fallback) {
  const args = process.argv.slice(2);
  const number = args.find((arg) => !arg.startsWith('--'));
  const os = readFileSync('/etc/os-release', 'utf8').match(/PRETTY_NAME="?([^"\n]*)/)?.[1] ?? '';
  const model = cpus()[0]?.model;
  return {
    count: Number(number ?? fallback),
    write: args.includes('--write'),
    command: ['node', `bench/page/${basename(process.argv[1])}`, ...args].join(' '),
    when: new Date().toISOString().replace(/T(\d\d:\d\d).*/, ' $1 UTC'),
    machine: `a machine of ${cpus().length} cores${model ? ` (${model})` : ''} with ${os} and ` +
      `Linux ${release()}, load average ${loadavg()[0].toFixed(2)} at the start`,
  };
}

export function writeResults(name, title, run, body) {
  const directory = new URL('../results/', import.meta.url);
  mkdirSync(directory, { recursive: true });
  const file = new URL(name, directory);
  writeFileSync(file, `# ${title}\n\nWritten by \`${run.command}\` on ${run.when}, on ${run.machine}. ` +
    `What it measures, and why: [bench/README.md](../README.md).\n\n${body}`);
  console.error(`the figures are in ${file.pathname}`);
}

// SPDX-License-Identifier: MIT
// Bundles the page's exercises (web/exercises.mjs) with the tests' picture probes into one
// script, the program's settings written into it: the page then needs nothing at run time.
//   node exercises.mjs ENTRY SETTINGS.json OUTFILE
import { readFileSync } from 'node:fs';
import { build } from 'esbuild';

const [entry, settingsFile, outfile] = process.argv.slice(2);
// The probes read the settings from the build directory when run under node; in the page
// they are the ones the page was built with.
const pageSettings = {
  name: 'page-settings',
  setup(bundler) {
    bundler.onResolve({ filter: /\/settings\.mjs$/ }, () => ({ path: 'settings', namespace: 'page' }));
    bundler.onLoad({ filter: /.*/, namespace: 'page' }, () => ({
      contents: `export const settings = ${readFileSync(settingsFile, 'utf8')};`,
      loader: 'js',
    }));
  },
};
await build({
  entryPoints: [entry], bundle: true, minify: true, format: 'iife', target: 'es2020',
  logLevel: 'warning', outfile, plugins: [pageSettings],
});

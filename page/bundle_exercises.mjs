// SPDX-License-Identifier: MIT
// Bundles the page's exercises (page/exercises.mjs) with the tests' picture probes into one
// script, the program's settings and the list of exercises written into it: the page then
// needs nothing at run time, and shows the list as soon as it loads.
//   node bundle_exercises.mjs ENTRY SETTINGS.json LIST.txt OUTFILE
import { readFileSync } from 'node:fs';
import { build } from 'esbuild';

const [entry, settingsFile, listFile, outfile] = process.argv.slice(2);
// The probes read the settings from the build directory when run under node; in the page
// they are the ones the page was built with.
const pageSettings = {
  name: 'page-settings',
  setup(bundler) {
    bundler.onResolve({ filter: /\/build\.mjs$/ }, () => ({ path: 'settings', namespace: 'page' }));
    bundler.onResolve({ filter: /^exercise-list$/ }, () => ({ path: 'list', namespace: 'page' }));
    bundler.onLoad({ filter: /.*/, namespace: 'page' }, ({ path }) => ({
      contents: path === 'settings'
        ? `export const settings = ${readFileSync(settingsFile, 'utf8')};`
        : `export const names = ${JSON.stringify(readFileSync(listFile, 'utf8').split('\n')
          .filter(Boolean))};`,
      loader: 'js',
    }));
  },
};
await build({
  entryPoints: [entry], bundle: true, minify: true, format: 'iife', target: 'es2020',
  logLevel: 'warning', outfile, plugins: [pageSettings],
});

// SPDX-License-Identifier: MIT
// The C++ core that reads the trace, the replay scripts and the exercises and checks them
// (trace.js and trace.wasm, built beside the page), loaded once for each script that uses it.
let loading = null;
export function loadCore() {
  loading ??= import('./trace.js').then(({ default: createTrace }) => createTrace());
  return loading;
}

// SPDX-License-Identifier: MIT
// The lines a replay transcript adds to the program's own, as the replay tool writes them: the
// page's exercises hold such a transcript to the expected one, and browser/tour.mjs prints it.
export const transcript = {
  start: '# start',
  command: (text) => `# ${text}`,
  wrote: (file, width, height) => `# wrote ${file} (${width} x ${height})`,
  notPlayed: '# the program has ended; the rest of the script is not played',
  exited: (status) => `# the program ended with exit status ${status}`,
  // The page's own: the program stopped by a failure it says in its status.
  failed: (status) => `# the program ended with an error: ${status}`,
};

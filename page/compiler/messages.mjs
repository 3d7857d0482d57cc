// SPDX-License-Identifier: MIT
// The compiler's errors as the page shows them, from its messages with each file named from
// the checkout (src/NAME): the file, its line and column, the message. Lines about files
// outside the program (and notes) are left in the log.
export function compilerErrors(output) {
  const errors = [];
  for (const line of output.split('\n')) {
    const found = /^src\/([^/:]+):(\d+):(?:(\d+):)? (?:fatal )?error: (.*)$/.exec(line);
    if (found) {
      errors.push({ file: found[1], line: Number(found[2]), column: Number(found[3] ?? 0),
        message: found[4] });
    }
  }
  return errors;
}

// What the page says of a build that failed: the first error, or else the linker's.
export function failure(errors, output) {
  if (errors.length) {
    return `src/${errors[0].file}, line ${errors[0].line}: ${errors[0].message}`;
  }
  const other = /error: (.*)$/m.exec(output);
  return other ? other[1] : 'the build failed';
}

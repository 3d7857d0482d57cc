// SPDX-License-Identifier: MIT
// The page's requests: the files served beside it, and the calls to the compile service
// (tools/page), which fills in the edit token of the page it serves.
export const editToken = document.querySelector('meta[name="edit-token"]').content;
// With the service the files are built and saved by it; without it, by the browser
// (compiler.mjs, kept.mjs).
export const service = editToken !== '';

// A file beside the page, as text.
export async function text(path) {
  const response = await fetch(path);
  if (!response.ok) {
    throw new Error(`${path}: ${response.status} ${response.statusText}`);
  }
  return response.text();
}

// A call to the compile service: its answer, or an error with the reason it refused.
export async function call(path, body) {
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Edit-Token': editToken },
    body: JSON.stringify(body),
  });
  if (!response.ok) {
    throw new Error((await response.text()).trim() || `${response.status} ${response.statusText}`);
  }
  return response.json();
}

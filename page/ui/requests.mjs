// SPDX-License-Identifier: MIT
// The page's requests: the files served beside it, and the calls to the compile service
// (tools/page), which fills in the edit token of the page it serves.
export const editToken = document.querySelector('meta[name="edit-token"]').content;
// With the service the files are built and saved by it; without it, by the browser
// (compiler.mjs, kept.mjs).
export const service = editToken !== '';

// Whether the compile service serves the page to a browser that has not opened the address
// with its secret. Its server keeps the page, which may carry the secret, in no cache
// (tools/page-server/serve.mjs). The page itself is asked for (read whole, so that no request
// is left cut off): a call to a static server would be an error in the browser's console.
export async function secretWanted() {
  try {
    const response = await fetch(location.pathname, { cache: 'no-store' });
    await response.text();
    return /\bno-store\b/.test(response.headers.get('Cache-Control') ?? '');
  } catch {
    return false;
  }
}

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
  let response;
  try {
    response = await fetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Edit-Token': editToken },
      body: JSON.stringify(body),
    });
  } catch {
    throw new Error('the compile service (tools/page) does not answer: it has ended, or this ' +
      'machine cannot reach it; start tools/page again and open the address it prints');
  }
  if (!response.ok) {
    throw new Error((await response.text()).trim() || `${response.status} ${response.statusText}`);
  }
  return response.json();
}

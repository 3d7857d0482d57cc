// SPDX-License-Identifier: MIT
// Makes the README's picture of the page: the tour's five clicks and the up arrow, each event
// named in the trace with its calls, and the callbacks the last event ran marked in the source.
//   node dev/page-picture.mjs [BUILD DIRECTORY] [PNG]    (defaults: build/web, docs/web.png)
import { launchBrowser, Session, startServer } from '../browser/chromium.mjs';

const directory = process.argv[2] ?? 'build/web';
const file = process.argv[3] ?? 'docs/web.png';
const server = await startServer(directory);
const chromium = await launchBrowser();
try {
  const session = await Session.open(chromium.browser, server.url);
  await session.page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
  for (const [x, y] of [[40, 250], [100, 60], [160, 200], [220, 70], [280, 240]]) {
    await session.button('down', 'left', x, y);
    await session.button('up', 'left');
  }
  const from = (await session.lines()).length;
  await session.page.keyboard.press('ArrowUp');
  await session.linesUntil('up key pressed', from);
  await session.frames();
  await session.page.screenshot({ path: file });
  console.log(`wrote ${file}`);
} finally {
  await chromium.close();
  server.stop();
}

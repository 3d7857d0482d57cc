// SPDX-License-Identifier: MIT
// The learner's work and place in the page with its compile service, on a scratch copy of the
// checkout: a file changed in src/ while the page is open is reloaded, or held with both texts
// shown where it was edited on both sides, and never saved over unseen; Run leaves the source
// where the learner was and brings the window and its trace on screen on a phone; the editor
// indents as each file does; output without its newline keeps apart from the next call;
// opened without the address with the secret, the page says to open it; and once the service
// has ended, the page says so.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { Session, launchBrowser, redraw } from '../../browser/chromium.mjs';
import { editLine, editorTexts, runEdited, scratchCopy, startEditServer } from '../../browser/editing.mjs';

const name = 'web-place-tests';
let copy, server, chromium;
before(async () => {
  copy = scratchCopy(name);
  server = await startEditServer(copy);
  chromium = await launchBrowser();
});
after(async () => {
  await chromium?.close();
  server?.stop();
});

const source = (file) => readFileSync(join(copy, 'src', file), 'utf8');
const write = (file, text) => writeFileSync(join(copy, 'src', file), text);

// The page with its editors, the program started; the copy's src/ as the checkout's first,
// then as `prepare` leaves it.
async function open({ viewport = { width: 1000, height: 800 }, prepare = () => {} } = {}) {
  scratchCopy(name);
  prepare();
  const page = await chromium.browser.newPage();
  await page.setViewport({ ...viewport, deviceScaleFactor: 1 });
  const session = new Session(page);
  page.on('pageerror', (error) => session.errors.push(String(error)));
  await page.goto(server.url);
  await session.waitForLines(2);
  await page.waitForFunction(() => document.querySelectorAll('#source .cm-editor').length > 0 &&
    !document.getElementById('edit').hidden, { timeout: 10000 });
  return session;
}

const edited = (page) => page.$$eval('#files button.edited', (all) => all.map((b) => b.textContent));
const build = (page) => page.$eval('#build', (view) => ({ outcome: view.dataset.outcome,
  text: view.textContent }));

test('a file changed in src/ is reloaded where it was not edited here, and held where it was', async () => {
  const session = await open();
  const { page } = session;
  try {
    // Not edited here: reloaded, and said.
    const outside = `${source('keyboard.cpp')}// written in another editor\n`;
    write('keyboard.cpp', outside);
    await page.waitForFunction((text) =>
      files.find((file) => file.name === 'keyboard.cpp').editor.text() === text,
    { timeout: 10000 }, outside);
    assert.deepEqual(await build(page), { outcome: 'reloaded',
      text: 'Changed outside the page, and reloaded here: src/keyboard.cpp.' });
    assert.deepEqual(await edited(page), []);

    // Edited on both sides: held, both shown, the page's text kept, src/ not written.
    const cases = [
      ['mouse.cpp', 'pointCount = 0;', 'Keep mine'],
      ['render.cpp', 'glViewport(0, 0, width, height);', 'Take the file\'s'],
    ];
    const theirs = {};
    for (const [file, line] of cases) {
      await editLine(page, file, line, { type: ' // mine' });
      theirs[file] = source(file).replace('#include', '// theirs\n#include');
      write(file, theirs[file]);
    }
    const mine = await editorTexts(page);
    await page.waitForFunction(() => document.querySelectorAll('#outside .held').length === 2,
      { timeout: 10000 });
    for (const [file, line] of cases) {
      const shown = await page.$eval(`#outside .held[data-file="${file}"]`, (box) => ({
        said: box.querySelector('p').textContent,
        mine: Array.from(box.querySelectorAll('.mine'), (each) => each.textContent),
        theirs: Array.from(box.querySelectorAll('.theirs'), (each) => each.textContent),
      }));
      assert.match(shown.said, new RegExp(`^src/${file.replace('.', '\\.')} was changed outside`));
      const changed = mine[file].split('\n').find((text) => text.includes(`${line} // mine`));
      assert.deepEqual(shown.mine, [`- ${changed}\n`]);
      const original = source(file).split('\n').find((text) => text.includes(line));
      assert.deepEqual(shown.theirs, ['+ // theirs\n', `+ ${original}\n`]);
    }
    assert.deepEqual(await editorTexts(page), mine);
    assert.deepEqual(await edited(page), ['render.cpp', 'mouse.cpp']);

    // Save refuses while they are held, and writes nothing.
    await page.click('#save');
    await page.waitForFunction(() => document.getElementById('build').dataset.outcome === 'failed',
      { timeout: 10000 });
    assert.match((await build(page)).text, new RegExp('changed in src/ since the page read them: ' +
      'src/render\\.cpp, src/mouse\\.cpp; nothing was saved\\. Choose above'));
    for (const [file] of cases) {
      assert.equal(source(file), theirs[file]);
    }

    // Kept: Save writes the page's text over the file's. Taken: the file's text is the
    // editor's, and no edit.
    for (const [file, , choice] of cases) {
      await page.click(`#outside .held[data-file="${file}"] button[aria-label^="${
        choice === 'Keep mine' ? 'Keep' : 'Take'}"]`);
    }
    assert.equal(await page.$eval('#outside', (view) => view.hidden), true);
    assert.equal((await editorTexts(page))['render.cpp'], theirs['render.cpp']);
    assert.deepEqual(await edited(page), ['mouse.cpp']);
    await page.click('#save');
    await page.waitForFunction(() => document.getElementById('build').dataset.outcome === 'saved',
      { timeout: 10000 });
    assert.equal((await build(page)).text, 'Saved into src/: mouse.cpp.');
    assert.equal(source('mouse.cpp'), mine['mouse.cpp']);
    assert.equal(source('render.cpp'), theirs['render.cpp']);
    assert.equal(source('keyboard.cpp'), outside);
    assert.deepEqual(await edited(page), []);
    assert.deepEqual(session.errors, []);
  } finally {
    await page.close();
  }
});

// Where the line of `file` with `text` is in the source panel's view (pixels below its top;
// null where it is not in that view), and whether it is on the screen.
const lineInView = (page, file, text) => page.$eval('#source', (view, name, wanted) => {
  const shown = view.getBoundingClientRect();
  const line = Array.from(view.querySelectorAll(`[data-file="${name}"] .cm-line`))
    .find((each) => each.textContent.includes(wanted));
  const box = line?.getBoundingClientRect();
  const inView = box && box.top >= shown.top && box.bottom <= shown.bottom;
  return { at: inView ? box.top - shown.top : null,
    onScreen: Boolean(inView && box.top >= 0 && box.bottom <= innerHeight) };
}, file, text);

// Edits the dot's size, runs it, and waits for the new program's first redraw: where the
// edited line was in the source panel's view before, and after.
async function runDotSize(session) {
  const { page } = session;
  const edited = 'DOT_SIZE = 7.0f;';
  await editLine(page, 'config.h', 'DOT_SIZE = 5.0f;', { back: 4, erase: 1, type: '7' });
  // Once the editor has measured the edit.
  await session.frames();
  const before = await lineInView(page, 'config.h', edited);
  assert.ok(before.onScreen);
  const from = (await session.lines()).length;
  const outcome = await runEdited(page);
  assert.equal(outcome.outcome, 'started', outcome.text);
  await session.linesUntil(redraw, from);
  await session.frames();
  return { before, after: await lineInView(page, 'config.h', edited) };
}

test('Run leaves the source where the learner was editing, the new start marked', async () => {
  const session = await open();
  const { page } = session;
  const { before, after: now } = await runDotSize(session);
  assert.ok(now.onScreen && Math.abs(now.at - before.at) <= 1, `${before.at} -> ${now.at}`);
  // The start's callbacks are marked where they are, off the panel's view.
  assert.equal(await page.$eval('#ran', (line) => line.textContent),
    'Last event, start: a 300 × 300 window: 1 reshape, then 2 display');
  const marked = await page.evaluate(() => files.flatMap((file) => file.editor.litLines()));
  assert.deepEqual([...new Set(marked.map(([callback, , step]) => `${step} ${callback}`))],
    ['1 reshape', '2 display']);
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('on a phone, Run brings the window and the new trace on screen, the source kept', async () => {
  const session = await open({ viewport: { width: 360, height: 740 } });
  const { page } = session;
  const { before, after: now } = await runDotSize(session);
  assert.ok(now.at !== null && Math.abs(now.at - before.at) <= 1, `${before.at} -> ${now.at}`);
  const shown = await page.evaluate(() => {
    const box = (element) => {
      const { top, bottom } = element.getBoundingClientRect();
      return { top, bottom };
    };
    const trace = document.getElementById('console');
    return {
      canvas: box(document.getElementById('canvas')), trace: box(trace),
      mark: box(Array.from(trace.querySelectorAll('.mark')).at(-1)),
      gap: trace.scrollHeight - trace.clientHeight - trace.scrollTop, height: innerHeight,
    };
  });
  for (const what of ['canvas', 'trace', 'mark']) {
    assert.ok(shown[what].top >= 0 && shown[what].bottom <= shown.height,
      `${what}: ${JSON.stringify(shown)}`);
  }
  assert.ok(shown.mark.top >= shown.trace.top, JSON.stringify(shown));
  assert.ok(shown.gap <= 1, JSON.stringify(shown));
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('the editor indents as each file does', async () => {
  // keyboard.cpp written with two spaces a step, the others with four.
  const two = source('keyboard.cpp').split('\n')
    .map((line) => line.replace(/^(?: {4})+/, (blank) => ' '.repeat(blank.length / 2))).join('\n');
  const session = await open({ prepare: () => write('keyboard.cpp', two) });
  const { page } = session;
  const cases = [
    ['keyboard.cpp', 'if (key == ESCAPE) {', '  ', '    '],
    ['mouse.cpp', '} else if (button == GLUT_RIGHT_BUTTON', '    ', '        '],
    ['config.h', 'constexpr int MAX_POINTS', '    ', ''],
  ];
  for (const [file, line, unit, blank] of cases) {
    assert.equal(await page.evaluate((wanted) =>
      files.find((each) => each.name === wanted).editor.indentation(), file), unit, file);
    if (blank) {
      await editLine(page, file, line, { type: '\nx' });
      const lines = (await editorTexts(page))[file].split('\n');
      assert.equal(lines[lines.findIndex((text) => text.includes(line)) + 1], `${blank}x`, file);
    }
  }
  // Taken anew from src/, a file's indentation is its new text's.
  write('mouse.cpp', two);
  await page.click('#reset');
  await page.waitForFunction(() => document.getElementById('build').dataset.outcome === 'reset',
    { timeout: 10000 });
  assert.equal(await page.evaluate(() =>
    files.find((each) => each.name === 'mouse.cpp').editor.indentation()), '  ');
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('output without its newline keeps apart from the call that follows', async () => {
  const session = await open();
  const { page } = session;
  await editLine(page, 'mouse.cpp', 'glutPostRedisplay();', { back: 'glutPostRedisplay();'.length,
    type: 'std::cout << "state"; ' });
  assert.match((await editorTexts(page))['mouse.cpp'], /std::cout << "state"; glutPostRedisplay\(\);/);
  assert.equal((await runEdited(page)).outcome, 'started');
  await page.evaluate(() => window.scrollTo(0, 0));
  await session.button('down', 'left', 40, 60);
  await session.button('up', 'left');
  const lines = await page.$$eval('#console > *', (all) => all.map((line) => ({
    kind: line.className, text: line.textContent, top: line.getBoundingClientRect().top,
  })));
  const partial = lines.map((line, i) => [line, lines[i + 1]])
    .filter(([line]) => line.kind === 'out partial');
  assert.ok(partial.length >= 2, JSON.stringify(lines.slice(-12)));
  for (const [line, next] of partial) {
    assert.equal(line.text, 'state');
    assert.match(next.kind, /^(call|event)$/);
    assert.ok(next.top > line.top, 'on a line of its own');
  }
  // Never glued to a call, nor read as the program's own line.
  assert.deepEqual(lines.filter((line) => /^state.*\)\n$/.test(line.text)), []);
  assert.ok(lines.some((line) => line.text === 'left release at 40, 60\n'));
  assert.deepEqual(session.errors, []);
  await page.close();
});

test('opened without the address with the secret, the page says to open it', async () => {
  const context = await chromium.browser.createBrowserContext();
  try {
    const session = await Session.open(context, server.plainUrl);
    const { page } = session;
    await page.waitForFunction(() => /tools\/page printed/.test(
      document.getElementById('edit-help').textContent), { timeout: 10000 });
    // The browser compiles the edits itself; only Save needs the service's secret.
    assert.equal(await page.$eval('#save', (save) => save.hidden), true);
    assert.deepEqual(session.errors, []);
  } finally {
    await context.close();
  }
});

test('once the service has ended, the page says so, the edits kept', async () => {
  const session = await open();
  const { page } = session;
  await editLine(page, 'mouse.cpp', 'pointCount = 0;', { type: ' // mine' });
  const mine = await editorTexts(page);
  server.stop();
  await server.ended;
  server = null;
  await page.waitForFunction(() => /The files of src\/ cannot be read: the compile service \(tools\/page\) does not answer/
    .test(document.getElementById('outside').textContent), { timeout: 10000 });
  await page.click('#save');
  await page.waitForFunction(() => document.getElementById('build').dataset.outcome === 'failed',
    { timeout: 10000 });
  assert.match((await build(page)).text, /^The files could not be saved: the compile service \(tools\/page\) does not answer: .*start tools\/page again/);
  assert.deepEqual(await editorTexts(page), mine);
  assert.deepEqual(session.errors, []);
  await page.close();
});

// Browser tests of the web edition, in Debian's chromium: a whole application
// per role typed as a person types it (one of them by mouse, one with pasted
// answers), each downloaded file byte for byte against the headless tests'
// expected file; Esc at the menu after a reload keeps the stored application;
// the menu's canvas read cell by cell through the VGA font against the
// terminal's picture of the same frame; the menu reached in real time as
// long after start as in the emulated time of the native build.
//
// usage: node web_test.js --page appgen.html --fixtures appgen_web_fixtures --work DIR
//        [--screenshots DIR]
'use strict';
const assert = require('assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const { chromium } = require('playwright-core');
const { Flags } = require('./browser.js');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
for (const need of ['page', 'fixtures', 'work'])
  if (!args[need]) throw new Error(`--${need} is needed`);

fs.rmSync(args.work, { recursive: true, force: true });
fs.mkdirSync(args.work, { recursive: true });
execFileSync(args.fixtures, [args.work]);
const fx = JSON.parse(fs.readFileSync(path.join(args.work, 'fixtures.json'), 'utf8'));
const pageUrl = pathToFileURL(path.resolve(args.page)).href;

const Step_Timeout = 60000;
const Menu_Timeout = 120000;
const Key_Delay = 35;  // ms between keystrokes: a quick typist

// --- Page helpers --------------------------------------------------------------
const screenText = (page) => page.$eval('#screen-text', (e) => e.textContent);

async function waitForText(page, marker, timeout = Step_Timeout) {
  try {
    await page.waitForFunction(
      (m) => document.getElementById('screen-text').textContent.includes(m), marker,
      { timeout, polling: 50 });
  } catch (e) {
    throw new Error(`no screen with "${marker}"; the screen shows:\n${await screenText(page)}`);
  }
}

async function waitForMenu(page) {
  await page.waitForFunction(() => Module.appgen && Module.appgen.timing.firstInputWait !== null,
                             null, { timeout: Menu_Timeout, polling: 50 });
  const text = await screenText(page);
  assert(text.includes('apply as musician') && text.includes('halvoren appgen'),
         `the program waits for input, but not in the menu:\n${text}`);
}

async function typeFields(page, answers, endKey = 'F10') {
  for (let i = 0; i < answers.length; ++i) {
    if (answers[i]) await page.keyboard.type(answers[i], { delay: Key_Delay });
    await page.keyboard.press(i + 1 < answers.length ? 'Tab' : endKey, { delay: Key_Delay });
  }
}

async function passInstructions(page, marker) {
  await waitForText(page, marker);
  await waitForText(page, 'press enter.');
  await page.keyboard.press('Enter');
}

async function download(page) {
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null,
                             { timeout: Step_Timeout });
  const link = await page.$('#download');
  assert.strictEqual(await link.getAttribute('download'), 'xx-halv.app');
  const [file] = await Promise.all([page.waitForEvent('download'), link.click()]);
  assert.strictEqual(file.suggestedFilename(), 'xx-halv.app');
  return fs.readFileSync(await file.path());
}

function expectSameFile(actual, role) {
  const expected = fs.readFileSync(path.join(args.work, role.file));
  if (Buffer.compare(actual, expected) === 0) return;
  let i = 0;
  while (i < actual.length && actual[i] === expected[i]) ++i;
  fs.writeFileSync(path.join(args.work, `${role.name}.downloaded.app`), actual);
  throw new Error(`${role.name}: the downloaded file differs from the expected one at byte ${i} ` +
                  `(${actual.length} bytes, expected ${expected.length})`);
}

// --- The canvas read through the glyph table ------------------------------------
async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 32768) s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));
    return btoa(s);
  });
  return Buffer.from(base64, 'base64');
}

// Each cell's 9×16 bitmap for every code: the font's 8 columns, the ninth a
// copy of the eighth for C0h-DFh.
function glyphBitmaps() {
  const bitmaps = [];
  for (let code = 0; code < 256; ++code) {
    let bits = '';
    for (let y = 0; y < 16; ++y) {
      const row = fx.font[code * 16 + y];
      for (let x = 0; x < 8; ++x) bits += (row >> (7 - x)) & 1;
      bits += code >= 0xC0 && code <= 0xDF ? row & 1 : 0;
    }
    bitmaps.push(bits);
  }
  return bitmaps;
}

function compareMenuWithTerminal(pixels) {
  const byBitmap = new Map();
  glyphBitmaps().forEach((bits, code) => {
    if (!byBitmap.has(bits)) byBitmap.set(bits, []);
    byBitmap.get(bits).push(fx.code_points[code]);
  });
  const blank = '0'.repeat(144);
  const rgb = (p, i) => `rgb:${p[i]},${p[i + 1]},${p[i + 2]}`;
  const problems = [];
  for (let row = 0; row < 25; ++row) {
    for (let column = 0; column < 80; ++column) {
      const [ch, fg, bg] = fx.menu[row * 80 + column];
      // The cell's colours: the background is the colour of its first pixel
      // that the expected background names, else of its top-left pixel.
      const colours = [];
      for (let y = 0; y < 16; ++y)
        for (let x = 0; x < 9; ++x) {
          const c = rgb(pixels, ((row * 16 + y) * 720 + column * 9 + x) * 4);
          if (!colours.includes(c)) colours.push(c);
        }
      const where = `row ${row + 1} column ${column + 1}`;
      if (colours.length > 2) { problems.push(`${where}: ${colours.length} colours`); continue; }
      // One colour is a blank in the background or a full block in the
      // foreground; of two, the background is the one the terminal names
      // (else the wrong colour is reported).
      const shownBg = colours.length === 1 ? (colours[0] === bg ? bg : null)
                                           : colours.includes(bg) ? bg : colours[0];
      const shownFg = colours.find((c) => c !== shownBg);
      let bits = '';
      for (let y = 0; y < 16; ++y)
        for (let x = 0; x < 9; ++x)
          bits += rgb(pixels, ((row * 16 + y) * 720 + column * 9 + x) * 4) === shownBg ? 0 : 1;
      const glyphs = bits === blank ? [0x20, 0xA0] : byBitmap.get(bits) || [];
      if (!glyphs.includes(ch))
        problems.push(`${where}: shows ${glyphs.map((g) => String.fromCodePoint(g)).join('/') || 'no glyph'}` +
                      `, the terminal ${String.fromCodePoint(ch)}`);
      if (shownBg !== null && shownBg !== bg) problems.push(`${where}: background ${shownBg}, the terminal ${bg}`);
      if (bits !== blank && shownFg !== fg) problems.push(`${where}: foreground ${shownFg}, the terminal ${fg}`);
    }
  }
  return problems;
}

// --- Keys ------------------------------------------------------------------------
// Browser keys and the PC keys they give, [character, scan code]: every key
// of the program's key table. The menu ignores all of them.
const Key_Table = [
  ['Home', [0, 71]], ['End', [0, 79]], ['PageUp', [0, 73]], ['PageDown', [0, 81]],
  ['Insert', [0, 82]], ['Delete', [0, 83]], ['ArrowLeft', [0, 75]], ['ArrowRight', [0, 77]],
  ['Control+ArrowLeft', [0, 115]], ['Control+ArrowRight', [0, 116]], ['Shift+Tab', [0, 15]],
  ['Alt+KeyD', [0, 32]], ['Alt+KeyE', [0, 18]], ['Backspace', [8, 0]], ['Tab', [9, 0]],
  ['KeyA', [97, 0]], ['Shift+KeyA', [65, 0]], ['Digit7', [55, 0]], ['Shift+Digit1', [33, 0]],
  ['Space', [32, 0]],
  ...[1, 2, 3, 4, 5, 6, 7, 8, 9, 10].map((n) => [`F${n}`, [0, 58 + n]]),
];

// Each key pressed for real reaches the program as the PC key, and the
// browser's own action (F5 reloads, Alt+D goes to the address bar) is held back.
async function expectKeyTable(page) {
  await page.evaluate(() => {
    window.keysSeen = [];
    window.keysLeftToBrowser = [];
    const take = Module.appgen.takeEvent;
    Module.appgen.takeEvent = () => {
      const e = take();
      if (e && e[0] === 0) window.keysSeen.push([e[1], e[2]]);
      return e;
    };
    window.addEventListener('keydown', (e) => {
      const modifier = ['Control', 'Shift', 'Alt', 'Meta'].includes(e.key);
      if (!e.defaultPrevented && !modifier) window.keysLeftToBrowser.push(e.key);
    }, true);
  });
  for (const [key] of Key_Table) await page.keyboard.press(key, { delay: 20 });
  await page.waitForFunction((n) => window.keysSeen.length >= n, Key_Table.length,
                             { timeout: Step_Timeout }).catch(() => {});
  const seen = await page.evaluate(() => [window.keysSeen, window.keysLeftToBrowser]);
  assert.deepStrictEqual(seen[0], Key_Table.map(([, pc]) => pc), 'the PC keys of the browser keys');
  assert.deepStrictEqual(seen[1], [], "keys whose browser action was not held back");
  const text = await screenText(page);
  assert(text.includes('apply as musician'), 'the menu stays');
}

// --- The runs --------------------------------------------------------------------
async function chooseRole(page, role) {
  for (let i = 0; i < role.menu_row; ++i) await page.keyboard.press('ArrowDown', { delay: Key_Delay });
  await page.keyboard.press('Enter');
}

const Role_Markers = {
  musician: 'Which tracker do you use', artist: 'What mediums can you draw in?',
  coder: 'What language do you code in?', other: 'What can you do for the group?',
};

async function finish(page, role, essay) {
  await passInstructions(page, 'Now, write something');
  await waitForText(page, 'Press F10 to save');
  await essay();
  await passInstructions(page, 'Now, all that remains');
  await waitForText(page, 'thanks for applying to halvoren');
  const file = await download(page);
  assert.strictEqual(await page.$eval('body', (b) => b.dataset.exitStatus), '0');
  expectSameFile(file, role);
}

async function keyboardRun(page, role) {
  await chooseRole(page, role);
  await waitForText(page, 'Handle:');
  await typeFields(page, role.personal.concat(Array(12 - role.personal.length).fill('')));
  await waitForText(page, Role_Markers[role.name]);
  await typeFields(page, role.role_form);
  await finish(page, role, () => typeFields(page, role.essay));
}

// The artist by mouse: the forms' fields chosen by moving the pointer over
// the screen (three rows a field) and by clicks of the
// left button, the answers typed.
async function mouseRun(page, role) {
  const box = await (await page.$('#screen')).boundingBox();
  const cellW = box.width / 80, cellH = box.height / 25;
  let x = box.x + 40 * cellW, y = box.y + 12 * cellH;
  // The program takes the pointer's place afresh at each wait for a key, and
  // sees a button while it is held: the pointer moves and clicks come, as a
  // person's do, once the form waits for them.
  const ready = () => page.waitForFunction(() => Module.appgen.idle(), null, { timeout: Step_Timeout, polling: 20 });
  const moveRows = async (rows) => {
    await ready();
    for (let i = 0; i < Math.abs(rows); ++i) {
      y += Math.sign(rows) * cellH;
      await page.mouse.move(x, y);
      await page.waitForTimeout(60);
    }
  };
  const click = async () => {
    await ready();
    await page.mouse.down();
    await page.waitForTimeout(120);
    await page.mouse.up();
  };
  await page.mouse.move(x, y);
  await chooseRole(page, role);  // the menu takes keys only
  await waitForText(page, 'Handle:');
  for (let i = 0; i < role.personal.length; ++i) {
    await page.keyboard.type(role.personal[i], { delay: Key_Delay });
    if (i + 1 < role.personal.length) await click();
  }
  await page.keyboard.press('F10');
  await waitForText(page, Role_Markers[role.name]);
  for (let i = 0; i < role.role_form.length; ++i) {
    await page.keyboard.type(role.role_form[i], { delay: Key_Delay });
    if (i + 1 < role.role_form.length) {
      if (i % 2) await click(); else await moveRows(3);
    }
  }
  await page.keyboard.press('F10');
  await finish(page, role, async () => {
    for (let i = 0; i < role.essay.length; ++i) {
      await page.keyboard.type(role.essay[i], { delay: Key_Delay });
      if (i + 1 < role.essay.length) await moveRows(3);
    }
    await page.keyboard.press('F10');
  });
}

// The coder's essay pasted: a line break moves on as Enter does.
async function pasteRun(page, role) {
  await chooseRole(page, role);
  await waitForText(page, 'Handle:');
  await typeFields(page, role.personal.concat(Array(12 - role.personal.length).fill('')));
  await waitForText(page, Role_Markers[role.name]);
  await typeFields(page, role.role_form);
  await finish(page, role, async () => {
    await page.evaluate((text) => {
      const data = new DataTransfer();
      data.setData('text/plain', text);
      document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
    }, role.essay.join('\r\n'));
    await page.keyboard.press('F10');
  });
}

async function scenario(browser, name, body) {
  const started = Date.now();
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1000, height: 720 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await page.goto(pageUrl);
    await body(page);
    assert.deepStrictEqual(errors, [], 'errors on the page');
    console.log(`ok: ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    return true;
  } catch (e) {
    console.log(`FAILED: ${name}\n${e.stack || e}`);
    await page.screenshot({ path: path.join(args.work, `${name}.png`) }).catch(() => {});
    return false;
  } finally {
    await context.close();
  }
}

async function main() {
  const browser = await chromium.launch({
    executablePath: process.env.APPGEN_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: Flags,
  });
  const role = (name) => fx.roles.find((r) => r.name === name);
  // The menu's timing is taken while the page runs alone; a second page
  // load is allowed for a machine that stalled the first.
  const menuScenario = scenario(browser, 'the menu in real time, on the canvas as on the terminal',
    async (page) => {
      for (let attempt = 1; ; ++attempt) {
        await waitForMenu(page);
        const timing = await page.evaluate(() => Module.appgen.timing);
        const menuMs = timing.firstInputWait - timing.start;
        console.log(`menu reached after ${(menuMs / 1000).toFixed(2)} s ` +
                    `(native emulated time ${(fx.menu_ms / 1000).toFixed(2)} s)`);
        if (Math.abs(menuMs - fx.menu_ms) <= fx.menu_ms * 0.02) break;
        assert(attempt < 2, `menu after ${menuMs} ms, not within 2% of ${fx.menu_ms} ms`);
        await page.reload();
      }
      const problems = compareMenuWithTerminal(await canvasPixels(page));
      assert.deepStrictEqual(problems.slice(0, 20), [], `${problems.length} cells differ from the terminal's`);
      if (args.screenshots) await page.screenshot({ path: path.join(args.screenshots, 'web-menu.png') });
      const text = await page.$eval('#screen-text', (e) => [e.textContent.split('\n'),
                                                            e.getBoundingClientRect().width]);
      assert.strictEqual(text[0].length, 25, 'screen text: 25 lines');
      assert(text[0].every((line) => [...line].length === 80), 'screen text: 80 characters a line');
      assert(text[1] <= 1, 'screen text visually hidden');
      await expectKeyTable(page);
    });
  await menuScenario;
  const results = [await menuScenario].concat(await Promise.all([
    scenario(browser, 'musician by keyboard; Esc after a reload keeps the file', async (page) => {
      await waitForMenu(page);
      await keyboardRun(page, role('musician'));
      if (args.screenshots) await page.screenshot({ path: path.join(args.screenshots, 'web-ended.png'), fullPage: true });
      await page.reload();
      await waitForMenu(page);
      await page.keyboard.press('Escape');
      expectSameFile(await download(page), role('musician'));
    }),
    scenario(browser, 'artist by mouse', (page) => waitForMenu(page).then(() => mouseRun(page, role('artist')))),
    scenario(browser, 'coder with a pasted essay', (page) => waitForMenu(page).then(() => pasteRun(page, role('coder')))),
    scenario(browser, 'other by keyboard', (page) => waitForMenu(page).then(() => keyboardRun(page, role('other')))),
    scenario(browser, 'a run-time error shown as DOS printed it', async (page) => {
      // Before the page: a directory where the application file goes.
      await page.addInitScript(() => { window.Module = { preRun: [() => FS.mkdir('/xx-halv.app')] }; });
      await page.reload();
      await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: Step_Timeout });
      const shown = await page.evaluate(() => [document.body.dataset.exitStatus,
        document.getElementById('error-line').textContent, document.getElementById('error-reason').textContent,
        document.getElementById('download').hidden]);
      const expected = ['5', fx.directory_error_line, 'appgen: cannot create xx-halv.app: Is a directory', true];
      assert.deepStrictEqual(shown, expected);
      // Start again: the program runs afresh in the page, and meets the same directory.
      await page.evaluate(() => {
        window.endings = 0;
        const ended = Module.appgen.ended;
        Module.appgen.ended = (...how) => { ++window.endings; ended(...how); };
      });
      await page.click('#restart');
      await page.waitForFunction(() => window.endings === 1 && document.body.dataset.state === 'ended',
                                 null, { timeout: Step_Timeout });
      assert.deepStrictEqual(await page.evaluate(() => [document.body.dataset.exitStatus,
        document.getElementById('error-line').textContent, document.getElementById('error-reason').textContent,
        document.getElementById('download').hidden]), expected);
    }),
  ]));
  await browser.close();
  const passed = results.filter(Boolean).length;
  console.log(`${passed} passed, ${results.length - passed} failed`);
  process.exit(passed === results.length ? 0 : 1);
}

main().catch((e) => {
  console.log(e.stack || String(e));
  process.exit(1);
});

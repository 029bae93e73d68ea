// Browser tests of the web edition, in Debian's chromium: a whole application
// per role typed as a person types it (one of them by the captured mouse, one
// with pasted answers, one reloaded twice on the way, two by touch alone on
// a phone, upright and on its side: touch_test.js), each downloaded file
// byte for byte against the headless tests' expected file; the page reopened
// after the end shows the ending panel, its buttons in view at three window
// sizes; the page's own clicks reach nothing; a long paste loses nothing; the
// menu's canvas read cell by cell through the VGA font against the
// terminal's picture of the same frame; the menu reached in real time as
// long after Start as in the emulated time of the native build; the live
// region read through a run; every page control reached by keyboard; stored
// runs that cannot be restored (a table of tampered journals) said on a
// notice with the earlier application and a fresh start, and Esc in the
// intro said on the ending panel (restore_test.js); a name typed and pasted
// with letters with marks, "Skip intro" and reduced motion
// (intro_letters_test.js); the run passed between
// tabs, one driving it at a time, and storage that is full or refused said
// at once (tabs_test.js); received files opened from the picker and by drop,
// shown and read, altered ones refused (open_test.js).
//
// usage: node web_test.js --page appgen.html --fixtures appgen_web_fixtures --work DIR
//        [--screenshots DIR] [--only TEXT (the scenarios whose names have it)]
//        [--scenario ID (one scenario, by its id from --list)]
//        node web_test.js --list   (each scenario's id, one a line, "alone" after
//                                   those timed against the real clock, "long" after
//                                   those to start first; nothing runs)
'use strict';
const assert = require('assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const { chromium } = require('playwright-core');
const { Flags } = require('./browser.js');
const { canvasPixels, compareMenuWithTerminal } = require('./canvas_check.js');
const { hostedRun } = require('./hosting.js');
const { phone, touchRun } = require('./touch_test.js');
const { liveRegionRun, keyboardReachRun } = require('./reading.js');
const { restoreScenarios } = require('./restore_test.js');
const { openScenarios } = require('./open_test.js');
const { marksRun, committedRun, skipRun, skipEscRun, reducedMotionRun } = require('./intro_letters_test.js');
const { twoTabsRun, endingTabsRun, storageFullRun, storageRefusedRun } = require('./tabs_test.js');
const { zoomRun, lensRun } = require('./zoom_test.js');
const { sentRun, refusalsRun, reloadDuringSendRun, twoTabsSendRun, discoveryRun } = require('./send_test.js');

// --NAME VALUE each, or --NAME alone (--list).
const args = {};
for (let i = 2; i < process.argv.length; ++i) {
  const value = process.argv[i + 1];
  if (value === undefined || value.startsWith('--')) args[process.argv[i].slice(2)] = true;
  else args[process.argv[i].slice(2)] = value, ++i;
}
const listing = args.list === true;
for (const need of listing ? [] : ['page', 'fixtures', 'work'])
  if (!args[need]) throw new Error(`--${need} is needed`);

// A scenario's id: the first eight words of its name in plain lower-case
// letters joined by _, for a ctest name and --scenario.
const scenarioId = (name) => name.normalize('NFD').toLowerCase().split(/[^a-z0-9]+/).filter(Boolean)
  .slice(0, 8).join('_');

let fx = null;
if (!listing) {
  fs.rmSync(args.work, { recursive: true, force: true });
  fs.mkdirSync(args.work, { recursive: true });
  // In the work directory: the program's own file, which it holds while it
  // runs, is then this run's alone (ctest runs several scenarios at once).
  execFileSync(args.fixtures, [path.resolve(args.work)], { cwd: args.work });
  fx = JSON.parse(fs.readFileSync(path.join(args.work, 'fixtures.json'), 'utf8'));
}
const pageUrl = listing ? null : pathToFileURL(path.resolve(args.page)).href;

const Step_Timeout = 60000;
const Menu_Timeout = 120000;
// ms between keystrokes: quicker than a person, as no scenario looks at the
// typing's pace (the page queues what the program has not read yet).
const Key_Delay = 5;

// --- Page helpers --------------------------------------------------------------
// The whole screen, 25 lines of 80 characters (#screen-text itself holds the
// words a screen reader reads).
const screenText = (page) => page.$eval('#screen-text', (e) => e.dataset.screen || '');

async function waitForText(page, marker, timeout = Step_Timeout) {
  try {
    await page.waitForFunction(
      (m) => (document.getElementById('screen-text').dataset.screen || '').includes(m), marker,
      { timeout, polling: 50 });
  } catch (e) {
    throw new Error(`no screen with "${marker}"; the screen shows:\n${await screenText(page)}`);
  }
}

// The window made Width×Height, and the page laid out at that size (the
// browser may hand the page its new size a frame later, more so on a busy
// machine).
async function resize(page, width, height) {
  await page.setViewportSize({ width, height });
  await page.waitForFunction(([w, h]) => window.innerWidth === w && window.innerHeight === h,
                             [width, height], { timeout: Step_Timeout, polling: 'raf' });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// Window sizes of phones, upright and on their side, beside the desk's.
const Phone_Sizes = [[390, 844], [844, 390]];

// The start card's Start: the program runs. The card's title and Start are in
// view on a phone too, with nothing wider than the window.
async function start(page) {
  await page.waitForFunction(() => document.body.dataset.state === 'start', null,
                             { timeout: Step_Timeout });
  const desk = page.viewportSize();
  for (const [width, height] of [...Phone_Sizes, [desk.width, desk.height]]) {
    await resize(page, width, height);
    for (const id of ['start-title', 'start']) {
      const box = await (await page.$(`#${id}`)).boundingBox();
      assert(box && box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height,
             `#${id} at ${width}×${height}: ${JSON.stringify(box)}`);
    }
    const scrollWidth = await page.evaluate(() => document.documentElement.scrollWidth);
    assert(scrollWidth <= width, `the page is ${scrollWidth} wide at ${width}×${height}`);
  }
  await page.click('#start');
}

// After a reload: the stored run replayed, the page live again.
async function waitForResume(page) {
  await page.waitForFunction(() => Module.appgen && Module.appgen.timing.resumed !== null, null,
                             { timeout: Step_Timeout, polling: 50 });
  await page.waitForFunction(() => Module.appgen.idle(), null, { timeout: Step_Timeout, polling: 20 });
}

// Records the input the program takes: window.taken, [kind, a, b] each
// (from the last call on).
async function recordTaken(page) {
  await page.evaluate(() => {
    if (!window.taken) {
      const take = Module.appgen.takeEvent;
      Module.appgen.takeEvent = (...how) => {
        const e = take(...how);
        if (e) window.taken.push([e.kind, e.a, e.b]);
        return e;
      };
    }
    window.taken = [];
  });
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

// From the musician's first form to the ending panel: each form saved as it
// stands, the instructions passed.
async function saveFormsToEnding(page) {
  await page.keyboard.press('F10');
  await waitForText(page, Role_Markers.musician);
  await page.keyboard.press('F10');
  await passInstructions(page, 'Now, write something');
  await waitForText(page, 'Press F10 to save');
  await page.keyboard.press('F10');
  await passInstructions(page, 'Now, all that remains');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: Step_Timeout });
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
  ...[1, 2, 3, 4, 6, 7, 8, 9, 10].map((n) => [`F${n}`, [0, 58 + n]]),
];
// The keys of the page's key table (written from the program's) that the
// menu acts on; every other one is pressed above.
const Menu_Keys = ['ArrowUp', 'ArrowDown', 'Enter', 'Escape'];

// Each key pressed for real reaches the program as the PC key, and the
// browser's own action (Alt+D goes to the address bar) is held back; F5, which
// the program does not use, stays the browser's reload.
async function expectKeyTable(page) {
  await recordTaken(page);
  await page.evaluate(() => {
    window.keysLeftToBrowser = [];
    window.addEventListener('keydown', (e) => {
      const modifier = ['Control', 'Shift', 'Alt', 'Meta'].includes(e.key);
      if (!e.defaultPrevented && !modifier) window.keysLeftToBrowser.push(e.key);
    }, true);
  });
  for (const [key] of Key_Table) await page.keyboard.press(key, { delay: 20 });
  await page.waitForFunction((n) => window.taken.length >= n, Key_Table.length,
                             { timeout: Step_Timeout }).catch(() => {});
  const seen = await page.evaluate(() => [window.taken.filter((e) => e[0] === 0).map((e) => [e[1], e[2]]),
                                          window.keysLeftToBrowser,
                                          Module.appgen.pcKey({ key: 'F5', code: 'F5' }),
                                          Object.keys(appgenPage.pcKeys.keys)]);
  assert.deepStrictEqual(seen[0], Key_Table.map(([, pc]) => pc), 'the PC keys of the browser keys');
  assert.deepStrictEqual(seen[1], [], "keys whose browser action was not held back");
  assert.strictEqual(seen[2], null, "F5 is the browser's");
  const pressed = new Set(Key_Table.map(([key]) => key.split('+').pop()));
  assert.deepStrictEqual(seen[3].filter((key) => !pressed.has(key) && !Menu_Keys.includes(key)), [],
                         'keys of the key table this test does not press');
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

// The artist by mouse: the pointer captured ("Use the mouse"), the forms'
// fields chosen by moving it (three rows a field) and by clicks of the left
// button, the answers typed.
async function mouseRun(page, role) {
  await recordTaken(page);
  const button = await (await page.$('#capture-mouse')).boundingBox();
  const [clickX, clickY] = [Math.round(button.x + button.width / 2), Math.round(button.y + button.height / 2)];
  await page.mouse.click(clickX, clickY);
  await page.waitForFunction(() => document.pointerLockElement === document.getElementById('screen'),
                             null, { timeout: Step_Timeout });
  const box = await (await page.$('#screen')).boundingBox();
  const cellW = box.width / 80, cellH = box.height / 25;
  // Whole cells from where the click left the pointer: the first move leaves
  // no part of a cell over, wherever the page's layout put the button.
  let x = clickX + Math.round((box.x + 40 * cellW - clickX) / cellW) * cellW;
  let y = clickY + Math.round((box.y + 12 * cellH - clickY) / cellH) * cellH;
  // The program takes the pointer's place afresh at each wait for a key, and
  // sees a button while it is held: the pointer moves and clicks come, as a
  // person's do, once the form waits for them. A click is a quick one: a
  // button still held after the program's 200 ms pause that follows a click
  // counts again, as on the PC, and a held click's release can come that late
  // on a busy machine. The driver keeps a quick click's press for the program.
  const ready = async () => {
    await page.waitForFunction(() => Module.appgen.idle(), null, { timeout: Step_Timeout, polling: 20 });
    assert(await page.evaluate(() => document.pointerLockElement !== null), 'the pointer was let go');
  };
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

// The ids --list has printed, and how many scenarios ran.
const listed = new Set();
let ran = 0;

// A page that plays the intro and the fades as the program does by default.
const Full_Motion = { reducedMotion: 'no-preference' };

// Runs one scenario in a page of its own, in Browser (or in the browser that
// Browser, a function, launches when first asked). Options: the page's
// context's, and group (an id shared by the cases of one table, which run as
// one test), alone (timed against the real clock: run with nothing beside
// it) and long (among the longest, to be started first). The page is told to reduce motion unless the options say otherwise:
// the program then passes the intro and shows each fade at its end, as most
// scenarios look at what comes after; those that look at the intro or the
// fades, or press Skip intro, ask for reducedMotion 'no-preference'.
async function scenario(browser, name, body, options = {}) {
  const { group, alone, long, ...contextOptions } = options;
  const id = group || scenarioId(name);
  if (listing) {
    if (listed.has(id) && !group) throw new Error(`two scenarios have the id ${id}`);
    if (!listed.has(id)) console.log(alone ? `${id} alone` : long ? `${id} long` : id);
    listed.add(id);
    return true;
  }
  if (args.scenario && id !== args.scenario) return true;
  if (args.only && !name.includes(args.only)) return true;
  ++ran;
  const started = Date.now();
  if (typeof browser === 'function') browser = await browser();
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1000, height: 720 },
                                            reducedMotion: 'reduce', ...contextOptions });
  if (context.on) context.on('page', pollEvery50);  // other tabs (Firefox's pages poll so already)
  const page = pollEvery50(await context.newPage());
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
    // The input the program took, where the scenario recorded it.
    const taken = await page.evaluate(() => window.taken).catch(() => null);
    if (taken) fs.writeFileSync(path.join(args.work, `${name}.taken.json`), JSON.stringify(taken));
    return false;
  } finally {
    await context.close();
  }
}

// A page whose waits for a state poll every 50 ms where they do not say how:
// playwright's own default polls at every frame, and so has a page that waits
// draw sixty frames a second (each waiting page a good part of a core on a
// machine busy with others).
function pollEvery50(page) {
  if (!page.pollsEvery50) {
    const wait = page.waitForFunction.bind(page);
    page.waitForFunction = (fn, arg, options) => wait(fn, arg, { polling: 50, ...options });
    page.pollsEvery50 = true;
  }
  return page;
}

// The window sizes at which the ending panel's buttons must be in view.
const Ending_Sizes = [[740, 470], [800, 600], [1280, 800]];

async function expectEndingInView(page) {
  for (const [width, height] of Ending_Sizes) {
    await resize(page, width, height);
    for (const id of ['download', 'restart']) {
      const box = await (await page.$(`#${id}`)).boundingBox();
      assert(box && box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height,
             `#${id} at ${width}×${height}: ${JSON.stringify(box)}`);
    }
    const title = await page.$eval('#ending-title', (e) => e.textContent);
    assert.strictEqual(title, 'Your application is ready');
  }
}

// A reload (or a navigation) and whether the page asked first (beforeunload).
async function reloadAsking(page) {
  let asked = false;
  const onDialog = (dialog) => {
    if (dialog.type() === 'beforeunload') asked = true;
    dialog.accept().catch(() => {});
  };
  page.on('dialog', onDialog);
  await page.reload();
  page.off('dialog', onDialog);
  return asked;
}

const storedFile = (page) => page.evaluate(() => {
  const text = localStorage.getItem('appgen.xx-halv.app') || '';
  return Array.from(text, (c) => c.charCodeAt(0));
});

// The other role by keyboard, reloaded in the middle of a field and again
// after the first form was saved: each time the same screen comes back and
// the typing goes on where it was.
async function reloadRun(page, role) {
  await chooseRole(page, role);
  await waitForText(page, 'Handle:');
  const personal = role.personal.concat(Array(12 - role.personal.length).fill(''));
  await typeFields(page, personal.slice(0, 3), 'Tab');
  const [firstHalf, secondHalf] = [personal[3].slice(0, 4), personal[3].slice(4)];
  await page.keyboard.type(firstHalf, { delay: Key_Delay });
  await page.waitForFunction(() => Module.appgen.idle(), null, { timeout: Step_Timeout });
  const before = await screenText(page);
  assert(await reloadAsking(page), 'leaving in the middle of a form asks first');
  await waitForResume(page);
  assert.strictEqual(await screenText(page), before, 'the screen after the reload');
  await page.keyboard.type(secondHalf, { delay: Key_Delay });
  await page.keyboard.press('Tab', { delay: Key_Delay });
  await typeFields(page, personal.slice(4));
  await waitForText(page, Role_Markers[role.name]);
  // The saved form's section is stored at once, the start of the expected file.
  const expected = fs.readFileSync(path.join(args.work, role.file));
  const stored = await storedFile(page);
  fs.writeFileSync(path.join(args.work, `${role.name}.stored-after-first-form.app`), Buffer.from(stored));
  assert(stored.length > 0 && stored.length < expected.length &&
         Buffer.compare(Buffer.from(stored), expected.subarray(0, stored.length)) === 0,
         `the stored file after the first form (${stored.length} bytes) is not the start of the expected one`);
  await page.waitForFunction(() => Module.appgen.idle(), null, { timeout: Step_Timeout });
  const inRoleForm = await screenText(page);
  assert(await reloadAsking(page), 'leaving between forms asks first');
  await waitForResume(page);
  assert.strictEqual(await screenText(page), inRoleForm, 'the screen after the second reload');
  await typeFields(page, role.role_form);
  await finish(page, role, () => typeFields(page, role.essay));
  assert(!(await reloadAsking(page)), 'after the end, leaving does not ask');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: Step_Timeout });
  expectSameFile(await download(page), role);
}

// Clicks on the page reach nothing: a left click on the picture at the menu,
// then Enter, starts the first form on its first field; a right click there
// neither leaves the form nor reaches the program. Then a 10,000-character
// paste into Address (a tab in it typed as a space), a key typed into the
// full field and Tab: the Tab comes after the whole paste. The speaker sounds
// one whole beep for the paste's thousands of refused keys, and another for
// the typed one.
async function clicksAndPasteRun(page) {
  await recordTaken(page);
  const box = await (await page.$('#screen')).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.press('Enter');
  await waitForText(page, 'Handle:');
  await page.mouse.click(box.x + box.width / 2, box.y + box.height * 0.7, { button: 'right' });
  await page.keyboard.type('Z', { delay: Key_Delay });
  await waitForText(page, 'Handle: [Z');
  const taken = await page.evaluate(() => window.taken.filter((e) => e[0] !== 0));
  assert.deepStrictEqual(taken, [], 'mouse input taken by the program');
  // Address: the fourth field.
  for (let i = 0; i < 3; ++i) await page.keyboard.press('Tab', { delay: Key_Delay });
  await page.waitForFunction(() => Module.appgen.idle(), null, { timeout: Step_Timeout });
  let text = '';
  for (let i = 0; i < 10000; ++i) text += i === 2 ? '\t' : String.fromCharCode(97 + (i % 26));
  await page.evaluate((t) => {
    // The program's speaker, and what the page's speaker sounds of it (the
    // moment of each change).
    window.tones = [];
    window.sounded = [];
    const tone = Module.appgen.tone;
    Module.appgen.tone = (hz, waiting) => { window.tones.push(hz); tone(hz, waiting); };
    const sound = appgenPage.speaker.tone;
    appgenPage.speaker.tone = (hz) => { window.sounded.push([hz, performance.now()]); sound(hz); };
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  }, text);
  // The program waits with the speaker silent again, after N changes.
  const beepEnds = (n) => page.waitForFunction((count) => Module.appgen.idle() && window.sounded.length >= count &&
                                                          window.sounded[window.sounded.length - 1][0] === 0,
                                               n, { timeout: 120000, polling: 100 });
  await beepEnds(2);
  const refusals = await page.evaluate(() => window.tones.filter((hz) => hz === 750).length);
  assert(refusals > 9000, `the program beeps for every refused key: ${refusals}`);
  // Typed into the full field: refused, and heard as ever.
  await page.keyboard.type('x');
  await beepEnds(4);
  await page.keyboard.press('Tab');
  await page.keyboard.type('Q');
  await page.waitForFunction(() => Module.appgen.idle(), null, { timeout: 120000, polling: 100 });
  const sounded = await page.evaluate(() => window.sounded);
  assert.strictEqual(sounded.length, 4, 'the speaker switched on and off once for the paste, once for the key');
  assert.deepStrictEqual(sounded.map((s) => s[0]), [750, 0, 750, 0]);
  // The paste's beep as long as a refused key's, though the program cut each
  // of its beeps short at once.
  const pasteBeep = sounded[1][1] - sounded[0][1];
  assert(pasteBeep >= 145, `the paste's beep is a whole one: ${pasteBeep} ms`);
  const lines = (await screenText(page)).split('\n');
  const address = lines.find((l) => l.includes('Address: ['));
  assert(address.includes('Address: [ab defghijklmnopqrstuvwxy]'), `the address field (a tab is a space): ${address}`);
  const next = lines[lines.indexOf(address) + 1];
  assert(/\[Q/.test(next), `the key after the Tab lands in the next field: ${next}`);
  const keys = await page.evaluate(() => window.taken.filter((e) => e[0] === 0).length);
  assert.strictEqual(keys, 2 + 3 + 10000 + 3, 'every key taken by the program');
  assert(!(await page.evaluate(() => window.tones.includes(1000))), 'no key lost to a full buffer');
}

const touchHelpers = { args, Step_Timeout, Role_Markers, waitForText, waitForMenu, recordTaken,
                       expectSameFile, resize };

// Chromium's headless shell (APPGEN_CHROMIUM), a browser without a window,
// runs the scenarios at a fraction of the full browser's CPU; Full: the full
// browser (APPGEN_CHROMIUM_FULL), headless, for the pointer lock of the
// captured mouse, a window's feature, whose moves the shell reports
// otherwise.
const launchBrowser = (full = false) => chromium.launch({
    executablePath: full ? process.env.APPGEN_CHROMIUM_FULL || '/usr/bin/chromium'
                         : process.env.APPGEN_CHROMIUM || '/usr/bin/chromium-headless-shell',
    headless: true,
    args: Flags,
  });

async function main() {
  const browser = listing ? null : await launchBrowser();
  const role = (name) => fx.roles.find((r) => r.name === name);
  // The menu's timing is taken while the page runs alone; a second page
  // load is allowed for a machine that stalled the first.
  const menuScenario = scenario(browser, 'the menu in real time, on the canvas as on the terminal',
    async (page) => {
      if (args.screenshots) {
        await page.setViewportSize({ width: 800, height: 600 });
        await page.waitForFunction(() => document.body.dataset.state === 'start');
        await page.screenshot({ path: path.join(args.screenshots, 'web-start.png') });
        await page.setViewportSize({ width: 1000, height: 720 });
      }
      for (let attempt = 1; ; ++attempt) {
        await start(page);
        await waitForMenu(page);
        const timing = await page.evaluate(() => Module.appgen.timing);
        const menuMs = timing.firstInputWait - timing.start;
        console.log(`menu reached after ${(menuMs / 1000).toFixed(2)} s ` +
                    `(native emulated time ${(fx.menu_ms / 1000).toFixed(2)} s)`);
        if (Math.abs(menuMs - fx.menu_ms) <= fx.menu_ms * 0.02) break;
        assert(attempt < 2, `menu after ${menuMs} ms, not within 2% of ${fx.menu_ms} ms`);
        // The stored run cleared as the page loads again (leaving, the page
        // stores it).
        await page.addInitScript(() => localStorage.clear());
        await page.reload();
      }
      const problems = compareMenuWithTerminal(await canvasPixels(page), fx);
      assert.deepStrictEqual(problems.slice(0, 20), [], `${problems.length} cells differ from the terminal's`);
      if (args.screenshots) await page.screenshot({ path: path.join(args.screenshots, 'web-menu.png') });
      const text = await page.$eval('#screen-text', (e) => [e.dataset.screen.split('\n'),
                                                            e.getBoundingClientRect().width,
                                                            e.textContent]);
      assert.strictEqual(text[0].length, 25, 'screen text: 25 lines');
      assert(text[0].every((line) => [...line].length === 80), 'screen text: 80 characters a line');
      assert(text[1] <= 1, 'screen text visually hidden');
      assert(text[2].startsWith('halvoren appgen\napply as musician (chosen)\n') && !/[░▒▓█▄▀▌▐■]/.test(text[2]),
             `the words for reading, without the art:\n${text[2]}`);
      await expectKeyTable(page);
      // The same keys with the touch layer's text box focused: each taken
      // once, none left in the box.
      await page.click('#touch-keys');
      assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'touch-input');
      await expectKeyTable(page);
      assert.strictEqual(await page.$eval('#touch-input', (e) => e.value), ' ', 'the text box after the keys');
      // A key of the bar from the keyboard: Enter and Space on it press it.
      await page.focus('#key-bar button[aria-label="Left arrow"]');
      await recordTaken(page);
      await page.keyboard.press('Enter');
      await page.keyboard.press('Space');
      await page.waitForFunction(() => window.taken.length >= 2, null, { timeout: Step_Timeout });
      assert.deepStrictEqual(await page.evaluate(() => window.taken), [[0, 0, 75], [0, 0, 75]],
                             'the bar\'s Left arrow by Enter and Space');
      // Hidden again by a click: the keys are the picture's, not the button's.
      await page.click('#touch-keys');
      assert.deepStrictEqual(await page.evaluate(() => [document.body.dataset.touch, document.activeElement.id]),
                             ['off', 'screen-keys'], 'after hiding the touch keys');
    }, { alone: true, ...Full_Motion });
  await menuScenario;
  // The mouse's browser, the full one, launched only when its scenario runs.
  let mouseLaunch = null;
  const mouseBrowser = () => (mouseLaunch = mouseLaunch || launchBrowser(true));
  const begin = (page) => start(page).then(() => waitForMenu(page));
  const helpers = { begin, waitForText, waitForMenu, passInstructions, saveFormsToEnding, recordTaken,
                    reloadAsking, waitForResume, Step_Timeout, Key_Delay, work: args.work, pageUrl,
                    screenshots: args.screenshots };
  const restoring = restoreScenarios(helpers, listing ? Buffer.alloc(0)
    : fs.readFileSync(path.join(args.work, role('musician').file)));
  const tabHelpers = { ...helpers, role, resize, screenText, storedFile, typeFields, Role_Markers, keyboardRun };
  const introHelpers = { ...tabHelpers, chooseRole, finish };
  const sendHelpers = { ...introHelpers, start, download, pagePath: args.page };
  // Sending from the ending panel: quickly there, the intro and fades passed.
  const quick = { reducedMotion: 'reduce' };
  // Timed against the real clock as well: each alone, as the menu's timing.
  const alone = [
    await scenario(browser, 'Skip intro by keyboard: the menu within 2 s, the keys typed in the intro, the exact file',
      (page) => skipRun(page, introHelpers), { alone: true, ...Full_Motion }),
    await scenario(browser, 'reduced motion: the run starts at the menu, a change of screen without fades',
      (page) => reducedMotionRun(page, introHelpers), { reducedMotion: 'reduce', alone: true }),
    // A field's content is said once typing pauses 1.2 s: a busy machine that
    // stalls the keys that long would split one word in two. The intro is
    // not what it listens to: the page reduces motion.
    await scenario(browser, 'the live region through the menu, a form, the erase-all question and a reload',
      (page) => liveRegionRun(page, helpers), { alone: true }),
  ];
  const results = [await menuScenario, ...alone].concat(await Promise.all([
    scenario(browser, 'musician by keyboard; reopened on the ending panel; Esc after Start again keeps the file',
      async (page) => {
        await begin(page);
        await keyboardRun(page, role('musician'));
        await page.reload();
        await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: Step_Timeout });
        expectSameFile(await download(page), role('musician'));
        await expectEndingInView(page);
        if (args.screenshots) {
          await page.setViewportSize({ width: 800, height: 600 });
          await page.screenshot({ path: path.join(args.screenshots, 'web-ended.png') });
        }
        await page.setViewportSize({ width: 1000, height: 720 });
        await page.click('#restart');
        await waitForMenu(page);
        await page.keyboard.press('Escape');
        expectSameFile(await download(page), role('musician'));
        assert.strictEqual(await page.$eval('#ending-title', (e) => e.textContent),
                           'You left before choosing a role');
      }),
    // A browser of its own: pointer lock goes with the window's focus, which
    // the other pages' clicks would take. The picture at 1.5 times its size:
    // a text row is 24 pixels, so the moves of whole rows are whole pixels.
    scenario(mouseBrowser, 'artist by the captured mouse', (page) => begin(page).then(() => mouseRun(page, role('artist'))),
             { viewport: { width: 1080, height: 720 } }),
    scenario(browser, 'coder with a pasted essay', (page) => begin(page).then(() => pasteRun(page, role('coder')))),
    scenario(browser, 'other by keyboard, reloaded in a field and after a saved form',
      (page) => begin(page).then(() => reloadRun(page, role('other')))),
    scenario(browser, 'clicks on the page reach nothing; a long paste loses nothing',
      (page) => begin(page).then(() => clicksAndPasteRun(page))),
    scenario(browser, 'José Zoë typed and a name pasted with marks: plain letters in the fields and the file',
      (page) => marksRun(page, introHelpers)),
    scenario(browser, 'Skip intro after Esc in the intro: left at the menu',
      (page) => skipEscRun(page, introHelpers), Full_Motion),
    ...[['musician', 390, 844, 'web-phone-portrait.png'], ['other', 844, 390, 'web-phone-landscape.png']].map(
      ([name, width, height, picture]) => scenario(browser, `${name} by touch at ${width}×${height}`,
        (page) => touchRun(page, role(name), touchHelpers, picture), phone(width, height))),
    scenario(browser, 'every page control reached and used by keyboard',
      (page) => keyboardReachRun(page, helpers)),
    // Their journal is recorded in a page of its own, with full motion.
    ...restoring.map(([name, body, options]) => scenario(browser, name, (page) => body(page, browser), options)),
    ...openScenarios({ ...helpers, role }).map(([name, body]) => scenario(browser, name, body)),
    scenario(browser, 'two tabs: one drives the run, Continue here takes it over, closing keeps the newest',
      (page) => twoTabsRun(page, tabHelpers), { long: true }),
    scenario(browser, 'two tabs: Start again in one while another shows the ending panel',
      (page) => endingTabsRun(page, tabHelpers)),
    scenario(browser, 'storage filled before Start: the note at once, the card promises nothing',
      (page) => storageFullRun(page, tabHelpers)),
    scenario(browser, 'storage refused: the note and the card at load, the download at the end',
      (page) => storageRefusedRun(page, tabHelpers)),
    scenario(browser, 'at 100, 200 and 400 % zoom: the picture as large as the window, sharp; every control reached',
      (page) => zoomRun(page, { ...helpers, Role_Markers }), { viewport: { width: 1280, height: 800 } }),
    scenario(browser, 'a phone upright: the lens shows the field and the roles, a tap there chooses',
      (page) => lensRun(page, { ...helpers, Role_Markers }), phone(390, 844)),
    scenario(browser, 'sent to the group: Send first, the receipt shown, said, kept after a reload',
      (page) => sentRun(page, sendHelpers), quick),
    scenario(browser, 'not sent: each refusal and a missing network in words, Send again, the server back',
      (page) => refusalsRun(page, sendHelpers), quick),
    scenario(browser, 'a reload during a send sends the same bytes again: one file, the first receipt',
      (page) => reloadDuringSendRun(page, sendHelpers), quick),
    scenario(browser, 'only the tab that drives the run sends: two tabs on the ending panel',
      (page) => twoTabsSendRun(page, sendHelpers), quick),
    scenario(browser, 'no Send where the discovery file is missing, broken or of another origin',
      (page) => discoveryRun(page, sendHelpers), quick),
    scenario(browser, 'input methods: committed text typed once as plain letters, Renée Åsa as Renee Asa',
      (page) => committedRun(page, introHelpers), quick),
    scenario(browser, 'served with its policy in a frame of another site',
      (page) => hostedRun(page, args.page, Step_Timeout)),
    scenario(browser, 'a run-time error shown as DOS printed it', async (page) => {
      // Before the page: a directory where the application file goes.
      await page.addInitScript(() => { window.Module = { preRun: [() => FS.mkdir('/xx-halv.app')] }; });
      await page.reload();
      await start(page);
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
  if (listing) return;
  await browser.close();
  if (mouseLaunch) await (await mouseLaunch).close();
  // A scenario asked for by an id that none has any more fails.
  if (args.scenario && ran === 0) {
    console.log(`no scenario has the id ${args.scenario} (node web_test.js --list)`);
    process.exit(1);
  }
  const passed = results.filter(Boolean).length;
  console.log(`${passed} passed, ${results.length - passed} failed`);
  process.exit(passed === results.length ? 0 : 1);
}

// The scenarios' parts, for the same runs in Firefox (firefox_test.js, which
// takes the same arguments).
module.exports = { fx, args, listing, scenarioId, scenario, start, waitForMenu, expectKeyTable, keyboardRun, reloadRun,
                   waitForText, saveFormsToEnding, resize, download, Step_Timeout, Key_Delay };

if (require.main === module) {
  main().catch((e) => {
    console.log(e.stack || String(e));
    process.exit(1);
  });
}

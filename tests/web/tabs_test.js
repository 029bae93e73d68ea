// Browser tests of the page in more than one tab and with storage that
// keeps nothing. Tabs are pages of one browser context, which share its
// localStorage and its storage events as a browser's tabs do.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');

const state = (page) => page.evaluate(() => document.body.dataset.state);

async function waitState(page, wanted, h) {
  try {
    await page.waitForFunction((s) => document.body.dataset.state === s, wanted,
                               { timeout: h.Step_Timeout, polling: 50 });
  } catch (e) {
    throw new Error(`the page did not come to "${wanted}", it shows "${await state(page).catch(() => '?')}"`);
  }
}

// Another tab of the page: its errors join the scenario's, its states since
// it loaded are kept in window.states.
async function openTab(context, h, errors) {
  const tab = await context.newPage();
  tab.on('pageerror', (e) => errors.push(e.message));
  tab.on('dialog', (dialog) => dialog.accept().catch(() => {}));
  await tab.addInitScript(() => {
    window.states = [];
    const note = () => {
      const s = document.body.dataset.state;
      if (window.states[window.states.length - 1] !== s) window.states.push(s);
    };
    document.addEventListener('DOMContentLoaded', () => {
      note();
      new MutationObserver(note).observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
    });
  });
  await tab.goto(h.pageUrl);
  return tab;
}

// The notice in words, its Continue here with the keyboard's focus, the
// picture and the start card gone.
async function expectNotice(tab, h, name) {
  await waitState(tab, 'other-tab', h);
  const seen = await tab.evaluate(() => {
    const notice = document.getElementById('other-tab');
    const box = notice.getBoundingClientRect();
    return { title: document.getElementById('other-tab-title').textContent,
             shown: box.width > 0 && box.height > 0, focus: document.activeElement.id,
             screen: document.getElementById('screen').getClientRects().length,
             label: document.getElementById(notice.getAttribute('aria-labelledby')).textContent };
  });
  assert.deepStrictEqual(seen, { title: 'The application is open in another tab', shown: true,
                                 focus: 'continue-here', screen: 0,
                                 label: 'The application is open in another tab' }, `${name}'s notice`);
}

// Pictures of the notice at the desk's size and a phone's, to be looked at.
async function picture(tab, h, name) {
  const size = tab.viewportSize();
  for (const [width, height] of [[size.width, size.height], [390, 844]]) {
    await h.resize(tab, width, height);
    const id = { 'other-tab': 'continue-here', start: 'start' }[await state(tab)];
    if (id) {
      const button = await (await tab.$(`#${id}`)).boundingBox();
      assert(button && button.y >= 0 && button.y + button.height <= height,
             `${name}: #${id} out of view at ${width}×${height}: ${JSON.stringify(button)}`);
    }
    await tab.screenshot({ path: path.join(h.work, `${name}-${width}x${height}.png`) });
  }
  await h.resize(tab, size.width, size.height);
}

// Keys typed into a tab that shows the notice reach nothing.
async function expectDeaf(tab, h, name) {
  await h.recordTaken(tab);
  const before = await h.screenText(tab);
  await tab.keyboard.type('zz', { delay: h.Key_Delay });
  await tab.waitForTimeout(200);
  assert.deepStrictEqual(await tab.evaluate(() => window.taken), [], `${name} took keys behind the notice`);
  assert.strictEqual(await h.screenText(tab), before, `${name}'s program went on behind the notice`);
}

// Continue here; Loads: the page loads again for it (its program was in the
// middle of its own run).
async function continueHere(tab, h, loads) {
  await Promise.all([loads ? tab.waitForEvent('load') : null, tab.click('#continue-here')]);
  await h.waitForResume(tab);
}

// Closing a tab as its window's close button does (asking first where the
// page asks; the dialog is accepted).
const closeTab = (tab) => tab.close({ runBeforeUnload: true }).then(
  () => (tab.isClosed() ? null : new Promise((resolve) => tab.once('close', resolve))));

// The musician's application passed between tabs: Start in A turns D (on the
// start card) to the notice; B opened while A types the handle shows the
// notice, and Continue here in it goes on with A's handle while A shows the
// notice and takes no keys; A and B each take the run back twice, each time
// with the other's newest input (a page whose program was in the middle of
// its run loads again for it). B saves the personal form; closed (B, then A
// which shows the notice, then D), the page opened again resumes with no
// notice in the role form, the stored file the start of the expected one.
// A holder that crashed (its record left open, no answer) holds nothing up.
async function twoTabsRun(page, h) {
  const role = h.role('musician');
  const errors = [];
  const context = page.context();
  page.on('dialog', (dialog) => dialog.accept().catch(() => {}));
  const a = page;
  const d = await openTab(context, h, errors);
  await waitState(d, 'start', h);
  await h.begin(a);
  await expectNotice(d, h, 'D, on the start card when A started');
  await a.keyboard.press('Enter');
  await h.waitForText(a, 'Handle:');
  await a.keyboard.type(role.personal[0], { delay: h.Key_Delay });
  await h.waitForText(a, `Handle: [${role.personal[0]}`);

  const b = await openTab(context, h, errors);
  await expectNotice(b, h, 'B, opened while A runs');
  assert.strictEqual(await state(a), 'running', 'A after B opened');
  assert(!(await b.evaluate(() => window.states.includes('running'))), 'B ran before it was asked to');
  await picture(b, h, 'web-other-tab');
  await continueHere(b, h, false);
  await h.waitForText(b, `Handle: [${role.personal[0]}`);
  await expectNotice(a, h, 'A, after B continued');
  await expectDeaf(a, h, 'A');

  // Back and forth: the newest input each time, the same screen.
  for (const [from, to, field] of [[b, a, 1], [a, b, 2]]) {
    await from.keyboard.press('Tab');
    await from.keyboard.type(role.personal[field], { delay: h.Key_Delay });
    await from.waitForFunction(() => Module.appgen.idle(), null, { timeout: h.Step_Timeout });
    const screen = await h.screenText(from);
    await continueHere(to, h, true);
    assert.strictEqual(await h.screenText(to), screen, `the screen after Continue here (field ${field + 1})`);
    await expectNotice(from, h, `the tab left at field ${field + 1}`);
  }
  await b.keyboard.press('Tab');
  await h.typeFields(b, role.personal.slice(3));
  await h.waitForText(b, h.Role_Markers[role.name]);
  assert.strictEqual(await state(d), 'other-tab', 'D all along');

  // Closed: the holder first, the tab that shows the notice last.
  await closeTab(b);
  await closeTab(a);
  await closeTab(d);
  const c = await openTab(context, h, errors);
  await h.waitForResume(c);
  await h.waitForText(c, h.Role_Markers[role.name]);
  assert.deepStrictEqual(await c.evaluate(() => window.states), ['loading', 'running'], 'C, opened last');
  const expected = fs.readFileSync(path.join(h.work, role.file));
  const stored = Buffer.from(await h.storedFile(c));
  assert(stored.length > 0 && stored.length < expected.length &&
         Buffer.compare(stored, expected.subarray(0, stored.length)) === 0,
         `the stored file (${stored.length} bytes) is not the start of the expected one`);

  // A holder that crashed leaves its record open: the next tab asks, has no
  // answer, and resumes.
  await c.evaluate(() => localStorage.setItem('appgen.tab',
                                              JSON.stringify({ id: 'crashed', generation: 1e6, open: true })));
  await c.close();
  const e = await openTab(context, h, errors);
  await h.waitForResume(e);
  await h.waitForText(e, h.Role_Markers[role.name]);
  assert.deepStrictEqual(await e.evaluate(() => window.states), ['loading', 'running'], 'E, after a crash');
  assert.deepStrictEqual(errors, [], 'errors on the other tabs');
}

// The ending panel in one tab and Start again in another: the tab that
// showed the ending shows the notice, and its Continue here resumes the new
// run (its program was waiting to start: no load again).
async function endingTabsRun(page, h) {
  const errors = [];
  await h.begin(page);
  await page.keyboard.press('Escape');  // the program ends at the menu
  await waitState(page, 'ended', h);
  const b = await openTab(page.context(), h, errors);
  await waitState(b, 'ended', h);
  assert.strictEqual(await state(page), 'ended', 'the ending panel stays in the first tab');
  await b.click('#restart');
  await h.waitForMenu(b);
  await expectNotice(page, h, 'the tab on the ending panel, after Start again in another');
  await b.keyboard.press('Enter');
  await h.waitForText(b, 'Handle:');
  await b.keyboard.type('Late', { delay: h.Key_Delay });
  await h.waitForText(b, 'Handle: [Late');
  await b.waitForFunction(() => Module.appgen.idle(), null, { timeout: h.Step_Timeout });
  await page.evaluate(() => { window.sameDocument = true; });
  await continueHere(page, h, false);
  await h.waitForText(page, 'Handle: [Late');
  assert.strictEqual(await page.evaluate(() => window.sameDocument), true, 'the page loaded again');
  await expectNotice(b, h, 'the tab that started again');
  assert.deepStrictEqual(errors, [], 'errors on the other tab');
}

// Fills the page's storage until the browser refuses more: chunks halved
// down to a character.
const fillStorage = (page) => page.evaluate(() => {
  let size = 1 << 20, n = 0;
  while (size >= 1) {
    try {
      localStorage.setItem(`filler.${n++}`, 'f'.repeat(size));
    } catch (e) {
      if (e.name !== 'QuotaExceededError') throw e;
      size >>= 1;
    }
  }
});

// The storage's failure said with Words in it: in a note in view above the
// picture (or the ending panel), or on the start card by the card's own
// words (for keys and for touch), which promise nothing.
async function expectStorageNote(page, words, h, where) {
  await page.waitForFunction(() => !document.getElementById('storage-note').hidden, null,
                             { timeout: h.Step_Timeout });
  const { width, height } = page.viewportSize();
  const seen = await page.evaluate(() => {
    const note = document.getElementById('storage-note');
    const state = document.body.dataset.state;
    const below = document.getElementById(state === 'ended' ? 'ending' : 'stage');
    const card = Array.from(document.querySelectorAll('#start-card .keeping'));
    return { state: state, text: note.textContent, role: note.getAttribute('role'),
             box: note.getBoundingClientRect().toJSON(), below: below.getBoundingClientRect().toJSON(),
             card: card.map((e) => e.textContent), cardShown: card.filter((e) => e.getClientRects().length).length,
             start: document.getElementById('start').getBoundingClientRect().toJSON() };
  });
  const at = `${where} at ${width}×${height}: ${JSON.stringify(seen)}`;
  assert(seen.card.length === 2 && seen.card.every((t) => t.includes(words) && t.includes('a reload starts over') &&
                                                          !/comes back/.test(t)), `the start card's words, ${at}`);
  if (seen.state === 'start') {
    assert.strictEqual(seen.cardShown, 1, `the card's words shown, ${at}`);
    assert(seen.start.top >= 0 && seen.start.bottom <= height, `Start out of view, ${at}`);
    return;
  }
  assert(seen.text.includes(words) && seen.text.includes('a reload or a closed tab loses them'), `the note's words, ${at}`);
  assert.strictEqual(seen.role, 'alert', `the note is said at once, ${at}`);
  assert(seen.box.top >= 0 && seen.box.bottom <= height && seen.box.width > 0, `the note out of view, ${at}`);
  assert(seen.below.top >= seen.box.bottom && seen.below.bottom <= height + 0.5, `the picture under the note, ${at}`);
}

// Storage filled before Start: the note comes at Start, stays while the
// program runs, and after a reload (which loses the run) the start card
// promises nothing and the note is there at once.
async function storageFullRun(page, h) {
  await waitState(page, 'start', h);
  await fillStorage(page);
  await h.begin(page);
  const words = "This browser's storage is full";
  await expectStorageNote(page, words, h, 'the menu');
  await page.keyboard.press('Enter');
  await h.waitForText(page, 'Handle:');
  await page.keyboard.type('Early', { delay: h.Key_Delay });
  await h.waitForText(page, 'Handle: [Early');
  await picture(page, h, 'web-storage-full-running');
  await expectStorageNote(page, words, h, 'a form at 1000×720');
  await page.reload();
  await waitState(page, 'start', h);
  for (const [width, height] of [[1000, 720], [390, 844], [844, 390]]) {
    await h.resize(page, width, height);
    await expectStorageNote(page, words, h, 'the start card after a reload');
  }
  await h.resize(page, 1000, 720);
  await picture(page, h, 'web-storage-full-start');
}

// Storage refused (setItem throws, as in some private windows): the note and
// the card's words at load, and a whole application typed and downloaded.
async function storageRefusedRun(page, h) {
  await page.addInitScript(() => {
    Storage.prototype.setItem = () => { throw new DOMException('The storage is refused', 'SecurityError'); };
  });
  await page.reload();
  await waitState(page, 'start', h);
  const words = 'This browser refuses to keep your answers';
  await expectStorageNote(page, words, h, 'the start card');
  await picture(page, h, 'web-storage-refused-start');
  await h.begin(page);
  await expectStorageNote(page, words, h, 'the menu');
  await h.keyboardRun(page, h.role('musician'));
  // The ending panel's buttons under the note, at the smallest size given
  // for a frame.
  await h.resize(page, 740, 470);
  await expectStorageNote(page, words, h, 'the ending panel');
  for (const id of ['download', 'restart']) {
    const box = await (await page.$(`#${id}`)).boundingBox();
    assert(box && box.y >= 0 && box.y + box.height <= 470, `#${id} at 740×470: ${JSON.stringify(box)}`);
  }
  await page.screenshot({ path: path.join(h.work, 'web-storage-refused-ended-740x470.png') });
}

module.exports = { twoTabsRun, endingTabsRun, storageFullRun, storageRefusedRun };

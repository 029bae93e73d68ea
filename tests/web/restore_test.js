// Browser tests of stored runs that cannot be restored, and of the ending
// after Esc before a role is chosen. Each tampered journal of a table is
// planted in the page's storage before the page loads (with an earlier
// application as the run's start and an unfinished file as the stored one):
// the page ends on the notice, the earlier application and the unfinished
// file offered for download as what they are, and Start afresh, reached by
// keyboard, begins a run with the earlier application that takes keys. One
// untampered journal resumes, as the control. Esc in the intro ends on the
// panel's words, with and without an earlier file, and the same after a
// reload.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');

const Journal_Key = 'appgen.journal';
const File_Key = 'appgen.xx-halv.app';
// A page that plays the intro and the fades.
const Full_Motion = { reducedMotion: 'no-preference' };

const asText = (bytes) => Array.from(bytes, (b) => String.fromCharCode(b)).join('');

// The page's storage as Storage says (key → text, null to leave out), then the page loaded again. Written
// from the page as it stands (the start card, which stores nothing as it
// goes), not by a script run at every load: such a script reads the storage
// at the very start of the next load too, and on a busy machine Chromium
// then gave it the storage as it was before the page's last writes.
// Written from a blank page beside it (pages from disk share their storage):
// the program's page stores its own run as it is left, which could land
// after what was planted from it and before the reload read it.
async function plant(page, storage, h) {
  const blank = path.join(h.work, 'blank.html');
  fs.writeFileSync(blank, '<!doctype html><title>blank</title>\n');
  await page.goto(pathToFileURL(blank).href);
  await page.evaluate((s) => {
    localStorage.clear();
    for (const [key, value] of Object.entries(s)) if (value !== null) localStorage.setItem(key, value);
  }, storage);
  await page.goto(h.pageUrl);
}

async function waitForState(page, state, timeout) {
  await page.waitForFunction((s) => document.body.dataset.state === s, state, { timeout });
}

// The file behind a download link.
async function downloadFrom(page, id) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.click(`#${id}`)]);
  return { name: file.suggestedFilename(), bytes: fs.readFileSync(await file.path()) };
}

// A journal as this page writes it: Start, and Enter pressed in the intro
// (for the menu: it chooses the first role there).
async function recordJournal(page, h) {
  await waitForState(page, 'start', h.Step_Timeout);
  await page.click('#start');
  await h.waitForText(page, 'Halvoren Productions');
  await page.keyboard.press('Enter');
  await page.waitForFunction((key) => {
    const j = JSON.parse(localStorage.getItem(key));
    return j.events.length === 5 && j.reached > j.events[1];
  }, Journal_Key, { timeout: h.Step_Timeout, polling: 50 });
  return JSON.parse(await page.evaluate((key) => localStorage.getItem(key), Journal_Key));
}

const journal = (changes) => ({ version: 1, start: null, events: [], reached: 0, ended: null, pending: [],
                                ...changes });
const key = (call, clock, ch, scan) => [call, clock, 0, ch, scan];

// The tampered journals: each a function of the recorded one (Genuine, with
// the earlier application as its start) giving the stored journal's text,
// and what the notice offers: the earlier application (when the run's start
// is known) and the unfinished file.
const Tampered = [
  ['not JSON', () => '{"version":1,"events":[', { earlier: false }],
  ['JSON but not a run', () => '[1,0,0,80,0]', { earlier: false }],
  ['another version', (g) => JSON.stringify({ ...g, version: 2 }), { earlier: false }],
  ['pending [null]', (g) => JSON.stringify({ ...g, pending: [null] })],
  ['a pending input of two numbers', (g) => JSON.stringify({ ...g, pending: [[0, 27]] })],
  ['a pending pasted key of paste 0', (g) => JSON.stringify({ ...g, pending: [[0, 97, 0, 0]] })],
  ['a pending pointer move marked pasted', (g) => JSON.stringify({ ...g, pending: [[1, 1, 0, 2]] })],
  ['ended "yes"', (g) => JSON.stringify({ ...g, ended: 'yes' })],
  ['an ending without its error line', (g) => JSON.stringify({ ...g, ended: { exitCode: 0 } })],
  ['numbers stored as strings', (g) => JSON.stringify({ ...g, events: g.events.map(String) })],
  ['the time reached as a string', (g) => JSON.stringify({ ...g, reached: String(g.reached) })],
  ['events of wrong length', (g) => JSON.stringify({ ...g, events: g.events.concat([1]) })],
  ['a kind out of range', (g) => JSON.stringify({ ...g, events: [...g.events.slice(0, 2), 3, 0, 80] })],
  ['a key code out of range', (g) => JSON.stringify({ ...g, events: [...g.events.slice(0, 3), 300, 0] })],
  ['a fractional clock', (g) => JSON.stringify({ ...g, events: [g.events[0], g.events[1] + 0.5, 0, 0, 80] })],
  ['call numbers going back', (g) => JSON.stringify(journal({
    start: g.start, events: [...key(500, 10, 0, 80), ...key(499, 20, 0, 80)], reached: 30 }))],
  ['clocks going back', (g) => JSON.stringify(journal({
    start: g.start, events: [...key(500, 20, 0, 80), ...key(501, 10, 0, 80)], reached: 30 }))],
  ['a start that is not bytes', (g) => JSON.stringify({ ...g, start: '\u0100' }), { earlier: false }],
  // Well formed, but not a run the program follows to its end.
  ['call numbers one off', (g) => JSON.stringify({ ...g, events: [g.events[0] + 1, ...g.events.slice(1)] }),
   { earlier: true, reason: /event 1 has the clock \d+, before its call's/ }],
  ['call numbers far off', (g) => JSON.stringify({ ...g, events: [g.events[0] + 1e6, ...g.events.slice(1)] }),
   { earlier: true, reason: /waited for input at call \d+; event 1 is for call/ }],
  ['a clock before its call', (g) => JSON.stringify({ ...g, events: [g.events[0], g.events[1] - 1,
                                                                     ...g.events.slice(2)] }),
   { earlier: true, reason: /event 1 has the clock \d+, before its call's/ }],
  // Replayed into the first form (the file emptied for the role) before it
  // fails: the earlier application is still the one offered and kept.
  ['input for a call the program never makes', (g) => JSON.stringify({
    ...g, events: [...g.events, ...key(g.events[0] + 1e6, g.events[1] + 1, 97, 0)] }),
   { earlier: true, reason: /waited for input at call \d+; event 2 is for call/ }],
];

// Ends on the notice; its downloads and words; Start afresh by keyboard; the
// new run stored with the earlier application, and a key taken in its intro.
async function expectNotice(page, h, files, offers) {
  await waitForState(page, 'not-restored', h.Step_Timeout);
  const shown = await page.evaluate(() => {
    const visible = (id) => document.getElementById(id).getClientRects().length > 0;
    return { title: document.getElementById('not-restored-title').textContent,
             earlier: visible('earlier-download'), unfinished: visible('unfinished-download'),
             noEarlier: visible('no-earlier'), focus: document.activeElement.id,
             reason: document.getElementById('not-restored-reason').textContent,
             announced: document.getElementById('announcer').textContent };
  });
  assert.strictEqual(shown.title, 'The earlier application could not be restored');
  assert.strictEqual(shown.announced, shown.title, 'said by the live region');
  assert(/^appgen: the stored run could not be replayed: ./.test(shown.reason) &&
         (!offers.reason || offers.reason.test(shown.reason)), `the reason: ${shown.reason}`);
  assert.deepStrictEqual([shown.earlier, shown.unfinished, shown.noEarlier],
                         [offers.earlier, true, !offers.earlier], 'the files offered');
  assert.strictEqual(shown.focus, offers.earlier ? 'earlier-download' : 'unfinished-download');
  if (offers.earlier) {
    const earlier = await downloadFrom(page, 'earlier-download');
    assert.deepStrictEqual([earlier.name, Buffer.compare(earlier.bytes, files.earlier)], ['xx-halv.app', 0]);
  }
  const unfinished = await downloadFrom(page, 'unfinished-download');
  assert.deepStrictEqual([unfinished.name, Buffer.compare(unfinished.bytes, files.unfinished)],
                         ['xx-halv-unfinished.app', 0]);
  // Nothing given up yet: a reload says the same.
  assert.deepStrictEqual(await page.evaluate((k) => localStorage.getItem(k), File_Key),
                         asText(files.unfinished), 'the stored file before a new run');

  await page.focus(offers.earlier ? '#earlier-download' : '#unfinished-download');
  for (let i = 0; i < 3 && (await page.evaluate(() => document.activeElement.id)) !== 'start-afresh'; ++i)
    await page.keyboard.press('Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'start-afresh', 'Tab to Start afresh');
  await page.keyboard.press('Enter');
  await waitForState(page, 'running', h.Step_Timeout);
  // A new run: at its menu where the page reduces motion, otherwise in its
  // intro, or already at its menu where a busy machine let the page's clock
  // run past the intro's first card before a frame was shown. A key taken
  // there is the one typed (held for the menu where the intro is passed).
  await page.waitForFunction(() => /Halvoren Productions|apply as musician/.test(
    document.getElementById('screen-text').dataset.screen || ''), null, { timeout: h.Step_Timeout, polling: 50 });
  await h.recordTaken(page);
  await page.keyboard.press('ArrowDown');
  await page.waitForFunction(() => window.taken.length > 0, null, { timeout: h.Step_Timeout });
  assert.deepStrictEqual(await page.evaluate(() => window.taken), [[0, 0, 80]], 'the key taken');
  const [stored, file] = await page.evaluate(([j, f]) => [JSON.parse(localStorage.getItem(j)),
                                                          localStorage.getItem(f)], [Journal_Key, File_Key]);
  const earlierText = offers.earlier ? asText(files.earlier) : null;
  assert.deepStrictEqual([stored.start, stored.ended, file], [earlierText, null, earlierText],
                         'the new run begins with the earlier application');
}

// The panel after Esc in the intro: its title and words, the earlier file
// (bytes or null) offered or no download and no file strip.
async function expectLeftEnding(page, h, earlier) {
  await waitForState(page, 'ended', h.Step_Timeout * 2);
  const shown = await page.evaluate(() => {
    const visible = (id) => document.getElementById(id).getClientRects().length > 0;
    return [document.getElementById('ending-title').textContent, document.getElementById('ending-note').textContent,
            visible('download'), visible('file-box'), visible('ending-send'), document.body.dataset.exitStatus];
  });
  assert.deepStrictEqual(shown, ['You left before choosing a role',
    earlier ? 'Your earlier application, xx-halv.app, is unchanged and still kept in this browser: ' +
              'download it here, or Start again to fill in a new one.'
            : 'No application was written. Start again to fill one in.',
    earlier !== null, earlier !== null, false, '0']);
  if (earlier) {
    const file = await downloadFrom(page, 'download');
    assert.deepStrictEqual([file.name, Buffer.compare(file.bytes, earlier)], ['xx-halv.app', 0]);
  }
}

async function escInIntro(page, h) {
  await waitForState(page, 'start', h.Step_Timeout);
  await page.click('#start');
  await h.waitForText(page, 'Halvoren Productions');
  await page.keyboard.press('Escape');
}

// Esc typed in the intro, and the rest of the intro passed by Skip intro: the
// menu reads the Esc at once rather than after the intro's 28 s.
async function escThenSkip(page, h) {
  await h.waitForText(page, 'Halvoren Productions');
  await page.waitForFunction(() => !document.getElementById('skip-intro').hidden, null,
                             { timeout: h.Step_Timeout });
  await page.keyboard.press('Escape');
  await page.click('#skip-intro');
}

// The scenarios, each [name, body(page), options], for web_test.js's scenario().
// H: its helpers; Earlier: an application's bytes (the musician's file).
function restoreScenarios(h, earlier) {
  const unfinished = earlier.subarray(0, 200);
  const files = { earlier, unfinished };
  let recorded = null;
  // A journal recorded once, in a page of its own, for the cases that need
  // one the program follows: with full motion, so that its key comes in the
  // intro (a few seconds after Start), at a call the intro's sleeps make.
  const genuine = (browser) => {
    if (!recorded) {
      recorded = browser.newContext({ reducedMotion: 'no-preference' }).then(async (context) => {
        const page = await context.newPage();
        await page.goto(h.pageUrl);
        const j = await recordJournal(page, h);
        await context.close();
        return { ...j, start: asText(earlier) };
      });
    }
    return recorded;
  };
  // The table's cases run as one test: they share the journal recorded once.
  // Their pages reduce motion (web_test.js's default): the journal replays
  // alike, and the run begun afresh waits at its menu, not in the intro.
  const scenarios = Tampered.map(([name, tamper, offers = { earlier: true }]) => [
    `a stored run that cannot be restored: ${name}`, async (page, browser) => {
      const text = tamper(await genuine(browser));
      await plant(page, { [Journal_Key]: text, [File_Key]: asText(unfinished) }, h);
      await expectNotice(page, h, files, offers);
    }, { group: 'stored_runs_that_cannot_be_restored', long: true }]);
  // With input not yet taken when it was left: a typed key and a paste's.
  scenarios.push(['a stored run restored: the recorded journal, untampered', async (page, browser) => {
    const g = await genuine(browser);
    await plant(page, { [Journal_Key]: JSON.stringify({ ...g, pending: [[0, 0, 80], [0, 0, 72, 4]] }),
                        [File_Key]: asText(unfinished) }, h);
    await page.waitForFunction(() => Module.appgen && Module.appgen.timing.resumed !== null, null,
                               { timeout: h.Step_Timeout, polling: 50 });
    assert.strictEqual(await page.evaluate(() => document.body.dataset.state), 'running');
  }]);
  // The earlier application kept through a run that could not be restored
  // and a fresh start left with Esc; then reopened.
  scenarios.push(['Esc in the intro after a fresh start keeps the earlier application', async (page, browser) => {
    const g = await genuine(browser);
    await plant(page, { [Journal_Key]: JSON.stringify({ ...g, pending: [null] }), [File_Key]: asText(unfinished) }, h);
    await waitForState(page, 'not-restored', h.Step_Timeout);
    if (h.screenshots) {
      await page.setViewportSize({ width: 800, height: 600 });
      await page.screenshot({ path: path.join(h.screenshots, 'web-not-restored.png') });
    }
    await page.click('#start-afresh');
    await escThenSkip(page, h);
    await expectLeftEnding(page, h, earlier);
    // Reloaded once the page has stored the ended run.
    await page.waitForFunction((key) => JSON.parse(localStorage.getItem(key) || 'null')?.ended, Journal_Key,
                               { timeout: h.Step_Timeout });
    await page.reload();
    await expectLeftEnding(page, h, earlier);
  }, Full_Motion]);
  // The intro played to its end in real time, the Esc typed in it read by the
  // menu after it: the one such run of the browser tests.
  scenarios.push(['Esc in the intro with no earlier file', async (page) => {
    await escInIntro(page, h);
    await expectLeftEnding(page, h, null);
    await page.reload();
    await expectLeftEnding(page, h, null);
  }, { ...Full_Motion, long: true }]);
  return scenarios;
}

module.exports = { restoreScenarios };

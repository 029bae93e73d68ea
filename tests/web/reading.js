// Browser tests of the page for screen readers and the keyboard: the live
// region read through a run (the menu, a form, the erase-all question, a
// reload, the info screens), and every page control reached and used by
// keyboard from the picture and back.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');

// Keeps what the live region says in window.told, from the page's start
// (an init script: again after each reload).
function recordAnnouncements() {
  const install = () => {
    window.told = [];
    const region = document.getElementById('announcer');
    new MutationObserver(() => {
      const text = region.textContent.replace(/\u00a0$/, '');
      if (text) window.told.push(text);
    }).observe(region, { childList: true, characterData: true, subtree: true });
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install);
  else install();
}

// Waits until the live region's latest words are Expected (a string, or a
// test of the words).
async function waitTold(page, expected, timeout) {
  const test = typeof expected === 'string' ? `(t) => t === ${JSON.stringify(expected)}` : String(expected);
  try {
    await page.waitForFunction(`(${test})((window.told || []).slice(-1)[0] || '')`, null,
                               { timeout, polling: 50 });
  } catch (e) {
    const told = await page.evaluate(() => window.told);
    throw new Error(`the live region did not say ${expected}; it said:\n${told.join('\n')}`);
  }
}

// The coder's way through, as a blind applicant hears it. The sequence is
// written to live-region.txt in the work directory to be read as a whole.
async function liveRegionRun(page, h) {
  await page.addInitScript(recordAnnouncements);
  await page.evaluate(recordAnnouncements);
  await h.begin(page);
  const heard = [];
  const step = async (keys, expected) => {
    for (const key of keys) await page.keyboard.press(key, { delay: h.Key_Delay });
    await waitTold(page, expected, h.Step_Timeout);
    heard.push(expected);
  };
  await step([], 'halvoren appgen. apply as musician, 1 of 4');
  await step(['ArrowDown'], 'apply as artist, 2 of 4');
  await step(['ArrowDown'], 'apply as coder, 3 of 4');
  await step(['Enter'], 'personal info. Handle: blank');
  await step(['KeyK', 'KeyE', 'KeyS'], 'kes');
  await step(['Tab'], 'Full Name: blank');
  await step(['Shift+Tab'], 'Handle: kes');
  await step(['Alt+KeyE'], 'Erase all entries! Are you sure? (Y/N)');
  await step(['KeyN'], 'Handle: kes');
  await step(['F10'], 'coder application. What language do you code in? blank');
  await step(['Shift+KeyC', 'Shift+Equal', 'Shift+Equal'], 'C++');
  const told = await page.evaluate(() => window.told);
  fs.writeFileSync(path.join(h.work, 'live-region.txt'), told.join('\n') + '\n');
  assert.deepStrictEqual(told, heard, 'each change said once, in order');

  // After a reload the replay says nothing; then what stands at its end.
  await h.reloadAsking(page);
  await h.waitForResume(page);
  await waitTold(page, 'coder application. What language do you code in? C++', h.Step_Timeout);
  await page.waitForTimeout(1500);
  assert.deepStrictEqual(await page.evaluate(() => window.told),
                         ['coder application. What language do you code in? C++'], 'after the reload');

  await page.keyboard.press('F10');
  await waitTold(page, (t) => t.startsWith('personal essay. Now, write something you haven') &&
                              t.endsWith('Please include any references. press enter.'), h.Step_Timeout);
  await page.keyboard.press('Enter');
  await waitTold(page, 'line 1 of 6: blank', h.Step_Timeout);
  await page.keyboard.press('F10');
  await waitTold(page, (t) => t.startsWith('application info. Now, all that remains') &&
                              t.includes('halvoren@example.org'), h.Step_Timeout);
  const after = await page.evaluate(() => window.told);
  fs.appendFileSync(path.join(h.work, 'live-region.txt'), '(reloaded)\n' + after.join('\n') + '\n');
  assert.strictEqual(after.length, 4, `after the reload:\n${after.join('\n')}`);
  await page.keyboard.press('Enter');
  await waitTold(page, 'Your application is ready', h.Step_Timeout);
}

const activeId = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return e && e !== document.body ? e.id || e.tagName : 'body';
});

// From the picture Ctrl+M reaches the page's controls, Tab goes through
// every one of them (keys there are not the program's), Ctrl+M goes back
// and the typing goes on in the form; at the end the ending panel's
// Download and Start again are reached and used by Tab and Enter.
async function keyboardReachRun(page, h) {
  await h.begin(page);
  // The picture's keys go to its text box (for input methods), named as the
  // form, with the way out in its description; the canvas is its words'.
  assert.strictEqual(await activeId(page), 'screen-keys');
  const described = await page.$eval('#screen-keys', (s) => [s.getAttribute('aria-label'),
    document.getElementById(s.getAttribute('aria-describedby')).textContent,
    document.getElementById('screen').getAttribute('aria-hidden')]);
  assert.strictEqual(described[0], 'The application form');
  assert(/Ctrl\+M/.test(described[1]), `the picture's description: ${described[1]}`);
  assert.strictEqual(described[2], 'true', 'the canvas, whose words #screen-text has');
  await h.recordTaken(page);

  await page.keyboard.press('Control+KeyM');
  const reached = [await activeId(page)];
  assert.strictEqual(reached[0], 'capture-mouse', 'Ctrl+M from the picture');
  for (let i = 0; i < 20; ++i) {
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('KeyX');
    await page.keyboard.press('Tab');
    const id = await activeId(page);
    if (id === 'screen-keys' || id === 'body' || reached.includes(id)) break;
    reached.push(id);
  }
  const shown = await page.evaluate(() => Array.from(document.querySelectorAll('button, a[href]'))
    .filter((e) => e.getClientRects().length > 0).map((e) => e.id));
  assert.deepStrictEqual(shown.filter((id) => !reached.includes(id)), [], `controls not reached (${reached})`);
  // Past the last control the focus leaves the page (or comes round to the
  // picture): Ctrl+M there comes back to the controls as from the picture.
  if (!reached.includes(await activeId(page))) {
    await page.keyboard.press('Control+KeyM');
    assert.strictEqual(await activeId(page), reached[0], 'Ctrl+M from outside the controls');
  }
  await page.keyboard.press('Control+KeyM');
  assert.strictEqual(await activeId(page), 'screen-keys', 'Ctrl+M from a control goes back to the picture');
  assert.deepStrictEqual(await page.evaluate(() => window.taken), [], 'keys on the controls reach nothing');

  await page.keyboard.press('Enter');
  await h.waitForText(page, 'Handle:');
  await page.keyboard.type('Kes', { delay: h.Key_Delay });
  await h.waitForText(page, 'Handle: [Kes');
  await h.saveFormsToEnding(page);

  for (let i = 0; i < 6 && (await activeId(page)) !== 'download'; ++i) await page.keyboard.press('Tab');
  assert.strictEqual(await activeId(page), 'download', 'Download by Tab');
  const [file] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
  assert.strictEqual(file.suggestedFilename(), 'xx-halv.app');
  assert(fs.readFileSync(await file.path()).length > 0, 'the downloaded file is empty');
  await page.keyboard.press('Tab');
  assert.strictEqual(await activeId(page), 'restart', 'Start again by Tab');
  await page.keyboard.press('Enter');
  await h.waitForMenu(page);
  assert.strictEqual(await activeId(page), 'screen-keys', 'after Start again the picture has the keys');
}

module.exports = { liveRegionRun, keyboardReachRun };

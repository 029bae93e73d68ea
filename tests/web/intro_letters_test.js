// Browser tests of names typed with letters with marks and of the intro
// passed. "José Zoë" typed by keys and a name pasted with curly quotes, a
// dash and marks give their plain letters in the fields and a file byte for
// byte as expected; a character with no plain form is left out with one
// beep and a note (once for a whole paste). Text an input method commits with
// no key event of its own (CDP Input.insertText, a composition) is typed as
// its plain letters, once. "Skip intro", reached by
// keyboard, brings the menu within 2 s, the keys typed in the intro acting
// there, and a whole run after it gives the exact file; Esc in the intro
// still leaves at the menu. With reduced motion the run starts at the menu
// and a change of screen draws no fade.
'use strict';
const assert = require('assert');

// The speaker's changes as the page sounds them, from now on.
async function recordSpeaker(page) {
  await page.evaluate(() => {
    window.sounded = [];
    if (window.speakerHooked) return;
    window.speakerHooked = true;
    const sound = appgenPage.speaker.tone;
    appgenPage.speaker.tone = (hz) => {
      window.sounded.push(hz);
      sound(hz);
    };
  });
}

// Typed as a keyboard of the writer's country types it: a letter with marks
// is one key whose character is that letter (sent as the browser's own key
// events; playwright types such letters as text alone, with no key).
async function typeText(page, text, delay) {
  const session = await page.context().newCDPSession(page);
  for (const ch of text) {
    if (ch.codePointAt(0) < 128) {
      await page.keyboard.press(ch, { delay });
      continue;
    }
    await session.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
    await session.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
    await new Promise((resolve) => setTimeout(resolve, delay));
  }
  await session.detach();
}

async function paste(page, text) {
  await page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  }, text);
}

const fieldLine = async (h, page, label) =>
  (await h.screenText(page)).split('\n').find((l) => l.includes(label)) || '';

// The artist named "José Zoë", with a pasted full name; the file as the
// fixture's with the plain letters.
async function marksRun(page, h) {
  const role = h.role('artist-marks');
  await h.begin(page);
  await h.chooseRole(page, role);
  await h.waitForText(page, 'Handle:');
  await typeText(page, 'José Zoë', h.Key_Delay);
  await h.waitForText(page, 'Handle: [Jose Zoe');
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => Module.appgen.idle(), null, { timeout: h.Step_Timeout });
  // Pasted: marks, curly quotes and a dash, two characters with no plain
  // form and a decomposed é (e and a combining accent).
  await recordSpeaker(page);
  await paste(page, 'Mülle€r “Ström” – cafe\u0301😀');
  await h.waitForText(page, 'Muller "Strom" - cafe');
  await page.waitForFunction(() => Module.appgen.idle() && window.sounded.length >= 2 &&
                                   window.sounded[window.sounded.length - 1] === 0, null,
                             { timeout: h.Step_Timeout });
  assert.deepStrictEqual(await page.evaluate(() => window.sounded), [750, 0], 'one beep for the paste');
  const note = await page.$eval('#typing-note', (e) => [e.hidden, e.textContent, e.getAttribute('role')]);
  assert(!note[0] && note[1].includes('€') && note[1].includes('😀') && note[2] === 'status',
         `the note on what was left out: ${note}`);
  // Typed, with no plain form: refused with a beep of its own, the field as it was.
  await typeText(page, '€', h.Key_Delay);
  await page.waitForFunction(() => window.sounded.length >= 4, null, { timeout: h.Step_Timeout });
  const fullName = await fieldLine(h, page, 'Full Name');
  assert(fullName.includes('[Muller "Strom" - cafe··]'), `the full name after a refused key: ${fullName}`);
  await h.typeFields(page, Array(11).fill(''));
  await h.waitForText(page, h.Role_Markers.artist);
  await h.typeFields(page, role.role_form);
  await h.finish(page, role, () => h.typeFields(page, role.essay));
}

// "Skip intro" by keyboard (Ctrl+M from the picture, then Enter) with two
// arrows typed in the intro: the menu within 2 s with the coder chosen by
// them, then the coder's whole run.
async function skipRun(page, h) {
  const role = h.role('coder');
  await page.waitForFunction(() => document.body.dataset.state === 'start', null, { timeout: h.Step_Timeout });
  await page.click('#start');
  await page.waitForFunction(() => !document.getElementById('skip-intro').hidden, null,
                             { timeout: h.Step_Timeout });
  const button = await page.$eval('#skip-intro', (e) => [e.tagName, e.textContent, e.type]);
  assert.deepStrictEqual(button, ['BUTTON', 'Skip intro', 'button']);
  await page.keyboard.press('ArrowDown', { delay: h.Key_Delay });
  await page.keyboard.press('ArrowDown', { delay: h.Key_Delay });
  await page.keyboard.press('Control+m');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'skip-intro');
  await page.evaluate(() => document.getElementById('skip-intro').addEventListener('click', () => {
    window.skippedAt = performance.now();
  }));
  await page.keyboard.press('Enter');
  await h.waitForMenu(page);
  const ms = await page.evaluate(() => Module.appgen.timing.firstInputWait - window.skippedAt);
  assert(ms < 2000, `the menu ${ms} ms after Skip intro`);
  assert.deepStrictEqual(await page.evaluate(() => [document.getElementById('skip-intro').hidden,
                                                    document.activeElement.id]),
                         [true, 'screen-keys'], 'after the skip: no button, the keys the picture\'s');
  await page.keyboard.press('Enter');
  await h.waitForText(page, 'Handle:');
  await h.typeFields(page, role.personal.concat(Array(12 - role.personal.length).fill('')));
  await h.waitForText(page, h.Role_Markers.coder);
  await h.typeFields(page, role.role_form);
  await h.finish(page, role, () => h.typeFields(page, role.essay));
}

// Esc typed in the intro, then the intro passed: the program leaves at the menu.
async function skipEscRun(page, h) {
  await page.waitForFunction(() => document.body.dataset.state === 'start', null, { timeout: h.Step_Timeout });
  await page.click('#start');
  await page.waitForFunction(() => !document.getElementById('skip-intro').hidden, null,
                             { timeout: h.Step_Timeout });
  await page.keyboard.press('Escape');
  await page.click('#skip-intro');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: 5000 });
  assert.strictEqual(await page.$eval('#ending-title', (e) => e.textContent), 'You left before choosing a role');
}

// Reduced motion: the menu at once, no button, and a change of screen drawn
// without its fades (a fade out and in is some 90 pictures otherwise).
async function reducedMotionRun(page, h) {
  await page.waitForFunction(() => document.body.dataset.state === 'start', null, { timeout: h.Step_Timeout });
  await page.evaluate(() => {
    window.drawn = 0;
    const show = Module.appgen.show;
    Module.appgen.show = (pixels, firstRow, rowCount, ...rest) => {
      if (rowCount > 0) ++window.drawn;
      return show(pixels, firstRow, rowCount, ...rest);
    };
  });
  await page.click('#start');
  await h.waitForMenu(page);
  const shown = await page.evaluate(() => [Module.appgen.timing.firstInputWait - Module.appgen.timing.start,
                                           document.getElementById('skip-intro').hidden, window.drawn]);
  assert(shown[0] < 2000, `the menu ${shown[0]} ms after Start`);
  assert.strictEqual(shown[1], true, 'no Skip intro');
  assert(shown[2] <= 3, `pictures drawn before the menu: ${shown[2]}`);
  await page.evaluate(() => { window.drawn = 0; });
  await page.keyboard.press('Enter');
  await h.waitForText(page, 'Handle:');
  await page.waitForFunction(() => Module.appgen.idle(), null, { timeout: h.Step_Timeout });
  const drawn = await page.evaluate(() => window.drawn);
  assert(drawn <= 4, `pictures drawn from the menu to the form: ${drawn}`);
}

// "Renée Åsa" committed into the handle by Input.insertText (no key event)
// and into the full name by a composition (its steps, then committed), both
// as "Renee Asa", each key taken once; the file byte for byte. Then the
// orders of events other browsers give, dispatched: each text typed once.
async function committedRun(page, h) {
  const role = h.role('artist-committed');
  await h.begin(page);
  await h.chooseRole(page, role);
  await h.waitForText(page, 'Handle:');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'screen-keys');
  await h.recordTaken(page);
  const session = await page.context().newCDPSession(page);
  await session.send('Input.insertText', { text: 'Renée Åsa' });
  await h.waitForText(page, 'Handle: [Renee Asa');
  await page.keyboard.press('Tab');
  for (const step of ['R', 'Re', 'Ren', 'Rene', 'Rene\u0301']) {
    await session.send('Input.imeSetComposition', { text: step, selectionStart: step.length,
                                                    selectionEnd: step.length });
  }
  await session.send('Input.insertText', { text: 'Renée' });
  await session.send('Input.imeSetComposition', { text: ' Å', selectionStart: 2, selectionEnd: 2 });
  await session.send('Input.insertText', { text: ' Åsa' });
  await h.waitForText(page, 'Full Name: [Renee Asa');
  await session.detach();
  await page.waitForFunction(() => Module.appgen.idle(), null, { timeout: h.Step_Timeout });
  const typed = await page.evaluate(() => window.taken.map((e) => String.fromCharCode(e[1])).join(''));
  assert.strictEqual(typed, 'Renee Asa\tRenee Asa', 'the keys taken');
  assert.strictEqual(await page.$eval('#screen-keys', (e) => e.value), '', 'the box emptied');

  // Firefox's order (compositionend, then one more input) and a key of a
  // composition (keydown 229), dispatched into the box in Address: each
  // text once.
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await h.recordTaken(page);
  await page.evaluate(() => {
    const box = document.getElementById('screen-keys');
    const fire = (e) => box.dispatchEvent(e);
    fire(new KeyboardEvent('keydown', { key: 'a', keyCode: 229, bubbles: true, cancelable: true }));
    fire(new CompositionEvent('compositionstart', { data: '' }));
    fire(new CompositionEvent('compositionupdate', { data: 'ö' }));
    fire(new InputEvent('beforeinput', { inputType: 'insertCompositionText', data: 'ö', isComposing: true,
                                         bubbles: true, cancelable: false }));
    box.value = 'ö';
    fire(new InputEvent('input', { inputType: 'insertCompositionText', data: 'ö', isComposing: true, bubbles: true }));
    fire(new KeyboardEvent('keydown', { key: 'Enter', keyCode: 229, isComposing: true, bubbles: true,
                                        cancelable: true }));
    fire(new CompositionEvent('compositionend', { data: 'ö' }));
    fire(new InputEvent('input', { inputType: 'insertCompositionText', data: 'ö', isComposing: false,
                                   bubbles: true }));
  });
  await h.waitForText(page, 'Address: [o');
  await page.waitForFunction(() => Module.appgen.idle(), null, { timeout: h.Step_Timeout });
  assert.deepStrictEqual(await page.evaluate(() => window.taken), [[0, 111, 0]], 'Firefox\'s order: o once');
  // Back over it, and on through the forms by keys as ever.
  await page.keyboard.press('Backspace');
  await h.typeFields(page, Array(9).fill(''));
  await h.waitForText(page, h.Role_Markers.artist);
  await h.typeFields(page, role.role_form);
  await h.finish(page, role, () => h.typeFields(page, role.essay));
}

module.exports = { marksRun, committedRun, skipRun, skipEscRun, reducedMotionRun };

// The web edition on a phone: a whole application by taps and the on-screen
// keyboard's text alone (no key events of a physical keyboard), upright and
// on its side. Taps are CDP touches (Input.dispatchTouchEvent); the
// keyboard's text is CDP's Input.insertText and Input.imeSetComposition,
// the calls an on-screen keyboard makes. A phone's backspace, which CDP has
// no call for, is dispatched as Chromium on Android dispatches it.
'use strict';
const assert = require('assert');
const path = require('path');

// A phone's window, its pixels three to a CSS pixel, with a touch screen.
const phone = (width, height) => ({ viewport: { width, height }, deviceScaleFactor: 3,
                                    isMobile: true, hasTouch: true });

const tapKey = (page, name) => page.tap(`#key-bar button[aria-label="${name}"]`);

// The keyboard's Enter: a line break committed to the text box.
const enter = (page) => page.keyboard.insertText('\n');

// The keyboard's backspace as Chromium on Android dispatches it: a keydown
// of key "Unidentified" (229), the character before the caret deleted
// (deleteContentBackward), a keyup.
const backspace = (page) => page.evaluate(() => {
  const box = document.getElementById('touch-input');
  const key = (type) => box.dispatchEvent(new KeyboardEvent(type, { key: 'Unidentified', keyCode: 229,
                                                                   bubbles: true, cancelable: true }));
  if (key('keydown')) document.execCommand('delete');
  key('keyup');
});

// Ways an answer is typed, each as a phone's keyboard sends it:
//   plain      the text committed;
//   corrected  its last word composed misspelled (its last two letters
//              swapped) and autocorrect's word committed in its place;
//   backspaced two characters too many, taken back by two backspaces;
//   refixed    one character too many, End from the bar (the box empties),
//              then a backspace on the empty box.
async function typeAnswer(page, cdp, text, how) {
  if (how === 'corrected') {
    const cut = text.lastIndexOf(' ') + 1, word = text.slice(cut);
    const typo = word.slice(0, -2) + word.slice(-1) + word.slice(-2, -1);
    assert(typo !== word, `"${word}" cannot be misspelled by a swap`);
    if (cut) await page.keyboard.insertText(text.slice(0, cut));
    await cdp.send('Input.imeSetComposition', { text: typo, selectionStart: typo.length,
                                                selectionEnd: typo.length });
    await cdp.send('Input.insertText', { text: word });
  } else if (how === 'backspaced') {
    await page.keyboard.insertText(text + 'xy');
    await backspace(page);
    await backspace(page);
  } else if (how === 'refixed') {
    await page.keyboard.insertText(text + 'q');
    await tapKey(page, 'End');
    await backspace(page);
  } else if (text) {
    await page.keyboard.insertText(text);
  }
}

// A form's answers, Tab from the bar between them and F10 after the last;
// After(i), when given, runs once answer i is typed.
async function typeForm(page, cdp, answers, ways = {}, after = null) {
  for (let i = 0; i < answers.length; ++i) {
    await typeAnswer(page, cdp, answers[i], ways[i] || 'plain');
    if (after) await after(i);
    await tapKey(page, i + 1 < answers.length ? 'Tab' : 'F10');
  }
}

async function passInstructions(page, h, marker) {
  await h.waitForText(page, marker);
  await h.waitForText(page, 'press enter.');
  await enter(page);
}

// Nothing wider than the window; the picture as wide as it; the key bar in
// view, and above it the cursor, or with no cursor (the menu, a screen to
// read) the words under the logo, rows 14 to 25.
async function expectLayout(page, h, where) {
  await page.waitForFunction(() => Module.appgen.idle(), null, { timeout: h.Step_Timeout, polling: 20 });
  // The page keeps the cursor in view at the next frame.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const { width, height } = page.viewportSize();
  const seen = await page.evaluate(() => {
    const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
    return { scrollWidth: document.documentElement.scrollWidth, stage: box('stage'), bar: box('key-bar'),
             touch: box('touch'), cursor: box('cursor'),
             cursorHidden: document.getElementById('cursor').hidden };
  });
  const at = `${where} at ${width}×${height}: ${JSON.stringify(seen)}`;
  assert(seen.scrollWidth <= width, `the page is wider than the window, ${at}`);
  assert(Math.abs(seen.stage.width - width) < 1, `the picture does not fill the width, ${at}`);
  assert(seen.bar.top >= 0 && seen.bar.bottom <= height, `the key bar out of view, ${at}`);
  const focus = seen.cursorHidden ? { top: seen.stage.top + seen.stage.height * 13 / 25, bottom: seen.stage.bottom }
                                  : seen.cursor;
  assert(focus.bottom > focus.top && focus.top >= -0.5 && focus.bottom <= seen.touch.top + 0.5,
         `the ${seen.cursorHidden ? 'words' : 'cursor'} out of view, ${at}`);
}

// A tap on the picture gives the box the keyboard and the program nothing.
async function tapPicture(page, y) {
  const box = await (await page.$('#screen')).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height * y);
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'touch-input');
}

// A whole application by touch; Screenshot: the file name for the picture
// of the personal form with the key bar, for --screenshots.
async function touchRun(page, role, h, screenshot) {
  const cdp = await page.context().newCDPSession(page);
  await page.waitForFunction(() => document.body.dataset.state === 'start', null, { timeout: h.Step_Timeout });
  await h.recordTaken(page);
  const { width, height } = page.viewportSize();
  const start = await (await page.$('#start')).boundingBox();
  assert(start.y >= 0 && start.y + start.height <= height, `Start out of view: ${JSON.stringify(start)}`);
  await page.tap('#start');
  assert.deepStrictEqual(await page.evaluate(() => [document.body.dataset.touch, document.activeElement.id]),
                         ['on', 'touch-input'], 'after Start: the touch layer, the box with the keyboard');
  await h.waitForMenu(page);
  await expectLayout(page, h, 'the menu');
  await tapPicture(page, 0.5);
  await tapKey(page, 'Down arrow');
  await tapKey(page, 'Up arrow');
  for (let i = 0; i < role.menu_row; ++i) await tapKey(page, 'Down arrow');
  await enter(page);
  await h.waitForText(page, 'Handle:');
  await expectLayout(page, h, 'the first field');
  const ways = { 0: 'refixed', 1: 'corrected', 3: 'backspaced' };
  await typeForm(page, cdp, role.personal, ways, async (i) => {
    if (i !== 1 || !h.args.screenshots) return;
    await page.waitForFunction(() => Module.appgen.idle(), null, { timeout: h.Step_Timeout });
    await page.waitForTimeout(200);  // the tapped key's flash gone
    await page.screenshot({ path: path.join(h.args.screenshots, screenshot) });
  });
  await h.waitForText(page, h.Role_Markers[role.name]);
  await tapPicture(page, 0.8);
  await typeForm(page, cdp, role.role_form, ways);
  await h.waitForText(page, 'Now, write something');
  await expectLayout(page, h, 'the essay\'s instructions');
  await passInstructions(page, h, 'Now, write something');
  await h.waitForText(page, 'Press F10 to save');
  await expectLayout(page, h, 'the essay');
  // The on-screen keyboard up (the window as Chromium on Android makes it
  // for the page): the cursor's row still in view above the key bar.
  await h.resize(page, width, Math.round(height * 0.55));
  await expectLayout(page, h, 'the essay with the on-screen keyboard up');
  await typeForm(page, cdp, role.essay, { 0: 'corrected', 1: 'backspaced' }, async (i) => {
    if (i + 1 === role.essay.length) await expectLayout(page, h, 'the essay\'s last field with the keyboard up');
  });
  await h.resize(page, width, height);
  await passInstructions(page, h, 'Now, all that remains');
  await h.waitForText(page, 'thanks for applying to halvoren');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: h.Step_Timeout });
  const [file] = await Promise.all([page.waitForEvent('download'), page.tap('#download')]);
  h.expectSameFile(require('fs').readFileSync(await file.path()), role);
  const mouse = await page.evaluate(() => window.taken.filter((e) => e[0] !== 0));
  assert.deepStrictEqual(mouse, [], 'mouse input taken by the program');
}

module.exports = { phone, touchRun };

// The page as the group's host serves it, with its receiver (nginx and the
// receiver in appgen-host's end-to-end test): a whole application typed into
// the served page in Chromium or Firefox, its download byte for byte as
// expected, then sent; the receipt shown, and shown again after a reload with
// no Send. The host's test then finds the file in the inbox under the
// receipt's name. Written for that test: it prints the receipt as JSON on
// its last line and writes it to WORK/receipt.json.
//
// usage: node served_test.js --url http://HOST:PORT/ --browser chromium|firefox
//          --page appgen.html --fixtures appgen_web_fixtures --work DIR
//          [--role musician|artist|coder|other|artist-committed]
//          [--reload-during-send] (the page reloaded at once after Send)
//          [--down-first] (the receiver is down: "not sent" is awaited, then
//            WORK/not-sent written, WORK/up waited for, and Send again)
// artist-committed types its handle and full name as text an input method
// commits (Chromium only: CDP Input.insertText), "Renée Åsa".
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');
const { Flags } = require('./browser.js');
const { launchFirefox } = require('./firefox.js');
const w = require('./web_test.js');

const args = w.args;
for (const need of ['url', 'browser']) if (!args[need]) throw new Error(`--${need} is needed`);
const role = w.fx.roles.find((r) => r.name === (args.role || 'musician'));
if (!role) throw new Error(`no role ${args.role}`);
// The words that show the role's form has come.
const Role_Marker = ['Which tracker do you use', 'What mediums can you draw in?', 'What language do you code in?',
                     'What can you do for the group?'][role.menu_row];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const sendState = (page) => page.evaluate(() => document.body.dataset.send);
async function waitSend(page, wanted) {
  await page.waitForFunction((s) => document.body.dataset.send === s, wanted, { timeout: w.Step_Timeout })
    .catch(async () => { throw new Error(`the send did not come to "${wanted}", it is "${await sendState(page)}"`); });
}
const receiptShown = (page) => page.evaluate(() => ({
  name: document.getElementById('receipt-name').textContent,
  time: document.getElementById('receipt-time').dateTime,
  hash: document.getElementById('receipt-hash').textContent,
  hidden: document.getElementById('receipt').hidden,
  send: !document.getElementById('send').hidden,
  stored: (JSON.parse(localStorage.getItem('appgen.journal') || '{}').ended || {}).sent || null,
  words: document.getElementById('send-words').textContent,
}));

// The whole application typed from the menu (the page reduces motion: no
// intro, each fade at its end); committed: the handle and full name as an
// input method's text.
async function typeApplication(page, committed) {
  await w.start(page);
  await w.waitForMenu(page);
  for (let i = 0; i < role.menu_row; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await w.waitForText(page, 'Handle:');
  const personal = role.personal.concat(Array(12 - role.personal.length).fill(''));
  if (committed) {
    const session = await page.context().newCDPSession(page);
    await session.send('Input.insertText', { text: 'Renée Åsa' });
    await page.keyboard.press('Tab');
    await session.send('Input.imeSetComposition', { text: 'Ren', selectionStart: 3, selectionEnd: 3 });
    await session.send('Input.insertText', { text: 'Renée Åsa' });
    await page.keyboard.press('Tab');
    await session.detach();
    personal.splice(0, 2);
  }
  for (let i = 0; i < personal.length; ++i) {
    if (personal[i]) await page.keyboard.type(personal[i], { delay: w.Key_Delay });
    await page.keyboard.press(i + 1 < personal.length ? 'Tab' : 'F10');
  }
  const fields = async (answers) => {
    for (let i = 0; i < answers.length; ++i) {
      if (answers[i]) await page.keyboard.type(answers[i], { delay: w.Key_Delay });
      await page.keyboard.press(i + 1 < answers.length ? 'Tab' : 'F10');
    }
  };
  await w.waitForText(page, Role_Marker);
  await fields(role.role_form);
  await w.waitForText(page, 'Now, write something');
  await w.waitForText(page, 'press enter.');
  await page.keyboard.press('Enter');
  await w.waitForText(page, 'Press F10 to save');
  await fields(role.essay);
  await w.waitForText(page, 'Now, all that remains');
  await w.waitForText(page, 'press enter.');
  await page.keyboard.press('Enter');
}

async function run(page) {
  await page.goto(args.url);
  await typeApplication(page, role.name === 'artist-committed');
  const file = await w.download(page);
  const expected = fs.readFileSync(path.join(args.work, role.file));
  assert(Buffer.compare(file, expected) === 0, 'the downloaded file is not the expected one');
  await waitSend(page, 'ready');
  if (args['down-first']) {
    await page.click('#send');
    await waitSend(page, 'not-sent');
    console.log(`not sent: ${(await receiptShown(page)).words}`);
    fs.writeFileSync(path.join(args.work, 'not-sent'), '');
    for (let i = 0; !fs.existsSync(path.join(args.work, 'up')); ++i) {
      assert(i < 1200, 'WORK/up did not come');
      await sleep(100);
    }
  }
  await page.click('#send');
  // Reloaded once the page has taken the click (the send under way, or done
  // already): a reload before it would only find Send still to press.
  if (args['reload-during-send']) {
    await page.waitForFunction(() => document.body.dataset.send !== 'ready', null, { timeout: w.Step_Timeout });
    await page.reload();
  }
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: w.Step_Timeout });
  await waitSend(page, 'sent');
  const receipt = await receiptShown(page);
  assert(!receipt.hidden && !receipt.send && receipt.stored, `the receipt: ${JSON.stringify(receipt)}`);
  assert.deepStrictEqual([receipt.name, receipt.time, receipt.hash],
                         [receipt.stored.name, receipt.stored.time, receipt.stored.sha256.slice(0, 8)]);
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: w.Step_Timeout });
  await waitSend(page, 'sent');
  const again = await receiptShown(page);
  assert.deepStrictEqual(again.stored, receipt.stored, 'the receipt after a reload');
  assert(!again.send, 'no Send after a reload');
  fs.writeFileSync(path.join(args.work, 'receipt.json'), JSON.stringify(receipt.stored));
  console.log(JSON.stringify(receipt.stored));
}

async function main() {
  let close, page;
  const viewport = { width: 1000, height: 720 };
  if (args.browser === 'firefox') {
    const firefox = await launchFirefox(process.env.APPGEN_FIREFOX || '/usr/bin/firefox-esr', { reducedMotion: true });
    close = firefox.close;
    page = await (await firefox.newContext({ viewport, reducedMotion: 'reduce' })).newPage();
  } else {
    const browser = await chromium.launch({ executablePath: process.env.APPGEN_CHROMIUM || '/usr/bin/chromium',
                                            headless: true, args: Flags });
    close = () => browser.close();
    page = await (await browser.newContext({ acceptDownloads: true, viewport, reducedMotion: 'reduce' })).newPage();
  }
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await run(page);
    assert.deepStrictEqual(errors, [], 'errors on the page');
  } finally {
    await close();
  }
}

main().catch((e) => {
  console.log(`FAILED: ${e.stack || e}`);
  process.exit(1);
});

// Browser tests of "Open an application": each role's expected file chosen
// with the start card's picker is shown as appgen --show --png draws it
// (the canvas pixel for pixel against the fixtures' picture) and with its
// answers as text, as appgen --answers reads them; a table of altered files
// is refused in words with the reason and the place, a file too large by its
// size alone, unread. A file dropped on the ending panel opens too; one
// dropped during a run changes nothing, and the browser never takes the drop
// for a page to go to. Viewing leaves the page's storage as it was, and
// Close (or Esc) goes back to the card or panel with the focus where it was.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { canvasImage } = require('./canvas_check.js');

const waitForState = (page, state, h) =>
  page.waitForFunction((s) => document.body.dataset.state === s, state, { timeout: h.Step_Timeout });

const storage = (page) => page.evaluate(() => JSON.stringify(Object.entries(localStorage).sort()));

// What the view shows: its title and words, and the answers as [label, text].
const shown = (page) => page.evaluate(() => {
  const view = document.getElementById('open-view');
  const answers = [];
  for (const term of view.querySelectorAll('#open-answers dt'))
    answers.push([term.textContent, term.nextElementSibling.textContent]);
  return { viewing: document.body.dataset.viewing || null, verdict: view.dataset.verdict,
           visible: view.getBoundingClientRect().height > 0,
           title: document.getElementById('open-title').textContent,
           what: document.getElementById('open-what').textContent, answers: answers,
           picture: !document.getElementById('open-body').getClientRects().length ? null
                    : document.getElementById('open-picture').getBoundingClientRect().width };
});

// The view of Role's genuine file: its words as --answers reads them, each
// answer typed into the forms among them, and its picture as --png draws it.
async function expectApplication(page, role, h) {
  await page.waitForFunction((t) => document.getElementById('open-title').textContent === t,
                             `An application as ${role.name}`, { timeout: h.Step_Timeout });
  const view = await shown(page);
  assert.strictEqual(view.viewing, 'file');
  assert(view.visible && view.picture > 0, `${role.name}: the view and its picture are shown`);
  assert.deepStrictEqual(view.answers, [['Role', role.name], ...role.read], `${role.name}: the answers`);
  const texts = view.answers.map(([, text]) => text);
  for (const typed of [...role.personal, ...role.role_form, ...role.essay].filter(Boolean))
    assert(texts.includes(typed), `${role.name}: "${typed}" is among the answers`);
  const picture = await canvasImage(page, 'open-picture');
  const expected = fs.readFileSync(path.join(h.work, role.picture));
  assert.deepStrictEqual([picture.width, picture.height], [720, role.picture_rows * 16], `${role.name}: picture size`);
  if (Buffer.compare(picture.pixels, expected) !== 0) {
    let i = 0;
    while (picture.pixels[i] === expected[i]) ++i;
    const pixel = i >> 2;
    assert.fail(`${role.name}: the picture differs from --png's at x ${pixel % 720}, y ${Math.floor(pixel / 720)}`);
  }
}

// Files not from appgen, made from the musician's genuine File, and the
// words of their refusal.
function alteredFiles(file) {
  const changed = Buffer.from(file);
  const art = changed.indexOf(0xDB);  // a block of the first form's art
  changed[art] = 0xB2;
  const text = file.toString('latin1');
  const bracket = text.indexOf('[', text.indexOf('\r\n', 200));
  const moved = Buffer.from(text.slice(0, bracket) + ' ' + text.slice(bracket + 1), 'latin1');
  const date = text.indexOf('\x1b[18C') + 5;  // the date of birth's answer
  const formula = Buffer.from(text.slice(0, date) + '=1+2' + text.slice(text.indexOf('\r\n', date)), 'latin1');
  return [
    ['one byte of the art changed', changed, /^altered\.app: a form altered, at line \d+, column \d+ \(personal info section, frame line \d+\)\.$/],
    ["a field's bracket moved", moved, /^altered\.app: a form altered, at line \d+, column \d+ \(/],
    ['cut short', file.subarray(0, file.length - 40), /^altered\.app: the file is cut short, at line \d+, column \d+ \(essay section/],
    ['a byte added at the end', Buffer.concat([file, Buffer.from('x')]), /^altered\.app: bytes after the end of the application, at line \d+/],
    ['a file of another program', Buffer.from('\x89PNG\r\n\x1a\n\0\0\0\rIHDR', 'latin1'), /^altered\.app: not an application, at line 1, column 1/],
    ['an empty file', Buffer.alloc(0), /^altered\.app: not an application: the file is empty, at line 1, column 1/],
    ['a formula as the date of birth', formula, /^altered\.app: an answer holds a character its field does not take \('='\), at line 14, column 6 \(personal info section, answer "Date of Birth"\)\.$/],
  ];
}

// A drop of a file of Bytes named Name on Selector: whether the page took the
// drop from the browser (which would otherwise go to the file).
async function drop(page, selector, name, bytes) {
  const data = await page.evaluateHandle(([n, b]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(b)], n));
    return transfer;
  }, [name, Array.from(bytes)]);
  return page.$eval(selector, (target, transfer) => {
    const over = new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true });
    const dropped = new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true });
    target.dispatchEvent(over);
    target.dispatchEvent(dropped);
    return over.defaultPrevented && dropped.defaultPrevented;
  }, data);
}

function openScenarios(h) {
  const role = h.role;
  return [
    ['open an application: every role from the start card\'s picker; altered and oversized files refused', async (page) => {
      await waitForState(page, 'start', h);
      const stored = await storage(page);
      await page.focus('#open-start');
      for (const [i, name] of ['musician', 'artist', 'coder', 'other'].entries()) {
        const [chooser] = await Promise.all([page.waitForEvent('filechooser'),
                                             page.click(i === 0 ? '#open-start' : '#open-another')]);
        await chooser.setFiles(path.join(h.work, role(name).file));
        await expectApplication(page, role(name), h);
        if (name === 'musician' && h.screenshots) {
          await page.setViewportSize({ width: 1280, height: 800 });
          await page.screenshot({ path: path.join(h.screenshots, 'web-open.png') });
          await page.setViewportSize({ width: 1000, height: 720 });
        }
      }
      // Refused in words; the reader never sees a file too large.
      const genuine = fs.readFileSync(path.join(h.work, role('musician').file));
      await page.evaluate(() => {
        window.readsOfFiles = 0;
        const read = Blob.prototype.arrayBuffer;
        Blob.prototype.arrayBuffer = function () { ++window.readsOfFiles; return read.call(this); };
      });
      const limit = await page.evaluate(() => _appgen_web_max_application_size());
      const cases = [...alteredFiles(genuine),
                     ['a file too large', Buffer.alloc(limit + 1, 0x20), /^altered\.app: not an application: larger than any application file \(65,537 bytes; none is over 65,536\)\.$/]];
      for (const [name, bytes, words] of cases) {
        await page.setInputFiles('#open-file', { name: 'altered.app', mimeType: 'application/octet-stream', buffer: bytes });
        await page.waitForFunction(() => document.getElementById('open-view').dataset.verdict === 'refused',
                                   null, { timeout: h.Step_Timeout });
        const view = await shown(page);
        assert.strictEqual(view.title, 'This is not an application from appgen', name);
        assert.match(view.what, words, name);
        assert.strictEqual(view.picture, null, `${name}: no picture`);
        assert.deepStrictEqual(view.answers, [], `${name}: no answers`);
        // The next case starts from a genuine file's view.
        await page.setInputFiles('#open-file', path.join(h.work, role('musician').file));
        await expectApplication(page, role('musician'), h);
      }
      assert.strictEqual(await page.evaluate(() => window.readsOfFiles), cases.length * 2 - 1,
                         'every file read but the one too large');
      // A name that a right-to-left override would show as "rppa.jpg" is
      // shown with the override escaped, as appgen's messages show it.
      await page.setInputFiles('#open-file', { name: 'r\u202egpj.app', mimeType: 'application/octet-stream', buffer: Buffer.alloc(0) });
      await page.waitForFunction(() => document.getElementById('open-view').dataset.verdict === 'refused',
                                 null, { timeout: h.Step_Timeout });
      assert.match((await shown(page)).what, /^r\\u202egpj\.app: not an application: the file is empty/);
      // Esc closes the view: the card again, the focus on the button that opened it.
      await page.keyboard.press('Escape');
      assert.deepStrictEqual(await page.evaluate(() => [document.body.dataset.viewing || null,
        document.body.dataset.state, document.activeElement.id]), [null, 'start', 'open-start']);
      assert(await page.$eval('#start', (e) => e.getBoundingClientRect().height > 0), 'Start shown again');
      assert.strictEqual(await storage(page), stored, 'the storage after viewing');
    }],
    ['open an application: dropped on the ending panel, and ignored when dropped during a run', async (page) => {
      const coder = fs.readFileSync(path.join(h.work, role('coder').file));
      // Esc in the menu: the ending panel.
      await waitForState(page, 'start', h);
      await page.click('#start');
      await h.waitForMenu(page);
      await page.keyboard.press('Escape');
      await waitForState(page, 'ended', h);
      const stored = await storage(page);
      await page.focus('#open-ended');
      assert(await drop(page, '#ending', 'xx-halv.app', coder), 'the drop on the panel taken from the browser');
      await expectApplication(page, role('coder'), h);
      assert.strictEqual(await storage(page), stored, 'the storage after viewing');
      await page.click('#open-close');
      assert.deepStrictEqual(await page.evaluate(() => [document.body.dataset.viewing || null,
        document.body.dataset.state, document.activeElement.id]), [null, 'ended', 'open-ended']);
      // Start again: a file dropped on the running program is no page to go
      // to and no file to open.
      await page.click('#restart');
      await h.waitForMenu(page);
      await h.recordTaken(page);
      assert(await drop(page, '#screen', 'xx-halv.app', coder), 'the drop on the run taken from the browser');
      await page.keyboard.press('ArrowDown');
      await page.waitForFunction(() => window.taken.length > 0, null, { timeout: h.Step_Timeout });
      assert.deepStrictEqual(await page.evaluate(() => [document.body.dataset.viewing || null,
        document.body.dataset.state, document.getElementById('open-title').textContent, window.taken]),
        [null, 'running', 'An application as coder', [[0, 0, 80]]], 'after the drop during the run');
    }],
  ];
}

module.exports = { openScenarios };

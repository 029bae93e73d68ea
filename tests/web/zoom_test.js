// Browser tests of the picture's size and of the field lens. The desk's
// window at the browser's zooms (as a zoom sets them: the page's window is
// the window's size over the zoom, the device pixel ratio the zoom): the
// start card opening at its top, the picture as large as the window lets
// it be and sharp (read in the screenshot's pixels), "Whole pixels", every
// control reached and the page scrolled by the wheel and the keyboard. A
// phone held upright: the lens under the picture with the field being
// edited and the menu's roles, large, a role chosen by a tap there.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { canvasImage } = require('./canvas_check.js');

const Window = { width: 1280, height: 800 };
const Zooms = [1, 2, 4];

// The window at Zoom, as the browser lays the page out for it.
async function zoom(page, cdp, z) {
  const width = Math.round(Window.width / z), height = Math.round(Window.height / z);
  await cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: z, mobile: false });
  await page.waitForFunction(([w, r]) => window.innerWidth === w && window.devicePixelRatio === r, [width, z],
                             { polling: 'raf' });
  // Fitted at the next frames (the controls' height is observed).
  for (let i = 0; i < 3; ++i)
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return { width, height };
}

const boxOf = (page, id) => page.$eval(`#${id}`, (e) => e.getBoundingClientRect().toJSON());

// The element scrolled into view, and then within the window.
async function expectReachable(page, id, size, where) {
  await page.$eval(`#${id}`, (e) => e.scrollIntoView({ block: 'nearest' }));
  const box = await boxOf(page, id);
  assert(box.width > 0 && box.top >= -0.5 && box.left >= -0.5 && box.bottom <= size.height + 0.5 &&
         box.right <= size.width + 0.5, `#${id} out of reach ${where}: ${JSON.stringify(box)}`);
}

// The page scrolls with the wheel and with the keyboard (End, with the focus
// on Focus_Id), where it is taller than the window.
async function expectScrolls(page, focusId, where) {
  const tall = await page.evaluate(() => document.scrollingElement.scrollHeight - window.innerHeight);
  assert(tall > 0, `the page fits its window ${where}, nothing to scroll`);
  const scrollY = () => page.evaluate(() => window.scrollY);
  await page.evaluate(() => window.scrollTo(0, 0));
  const stage = await boxOf(page, 'display');
  await page.mouse.move(stage.left + 10, 10);
  await page.mouse.wheel(0, 120);
  await page.waitForFunction(() => window.scrollY > 0, null, { timeout: 5000 })
    .catch(() => assert.fail(`the wheel does not scroll the page ${where}`));
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.focus(`#${focusId}`);
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.keyboard.press('End');
  await page.waitForFunction(() => window.scrollY > 0, null, { timeout: 5000 })
    .catch(() => assert.fail(`End does not scroll the page ${where}`));
  assert((await scrollY()) > 0);
  await page.evaluate(() => window.scrollTo(0, 0));
}

// A screenshot in device pixels, of Clip (CSS pixels) or the window, as
// base64 PNG. Taken by CDP: Playwright's own would put back its window size.
async function screenshot(cdp, clip) {
  const shot = await cdp.send('Page.captureScreenshot', { format: 'png', ...(clip ? { clip: { ...clip, scale: 1 } } : {}) });
  return shot.data;
}

// The picture as the screen shows it: its device pixels, read back from a
// screenshot of the window, as { width, height, data (RGBA) }. The pixels
// cross from the page as base64, which takes moments where an array of
// millions of numbers took seconds.
async function shownPixels(page, cdp, box) {
  const shot = await screenshot(cdp, { x: box.left, y: box.top, width: box.width, height: box.height });
  const [width, height, base64] = await page.evaluate(async (png) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + png;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const d = context.getImageData(0, 0, image.width, image.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 32768) s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));
    return [image.width, image.height, btoa(s)];
  }, shot);
  return { width, height, data: Buffer.from(base64, 'base64') };
}

const canvasData = async (page) => (await canvasImage(page, 'screen')).pixels;

const colour = (d, i) => (d[i] << 16) | (d[i + 1] << 8) | d[i + 2];

// Sharp: every pixel shown is one of the picture's own colours (a blur, or
// a scale that mixes neighbours, makes colours between two cells').
function expectSharp(shown, canvas, where) {
  const palette = new Set();
  for (let i = 0; i < canvas.length; i += 4) palette.add(colour(canvas, i));
  let mixed = 0, first = null;
  for (let i = 0; i < shown.data.length; i += 4) {
    if (palette.has(colour(shown.data, i))) continue;
    ++mixed;
    if (first === null) first = `(${(i / 4) % shown.width}, ${Math.floor(i / 4 / shown.width)}) ` +
                                `#${colour(shown.data, i).toString(16).padStart(6, '0')}`;
  }
  assert.strictEqual(mixed, 0, `${mixed} pixels of colours not in the picture ${where}, the first at ${first}`);
}

// At a whole number of device pixels to a VGA pixel, Scale: each VGA pixel
// is a Scale×Scale square of its own colour. (The screenshot's edges may fall
// a device pixel off the picture's: the best of those offsets is taken, the
// outermost pixels left out.)
function expectWhole(shown, canvas, scale, where) {
  assert(Math.abs(shown.width - 720 * scale) <= 1, `the picture's width in device pixels ${where}: ${shown.width}`);
  let fewest = Infinity;
  for (let dy = -1; dy <= 1; ++dy)
    for (let dx = -1; dx <= 1; ++dx) {
      let wrong = 0;
      for (let y = 1; y + 1 < shown.height; ++y)
        for (let x = 1; x + 1 < shown.width; ++x) {
          const vx = Math.floor((x + dx) / scale), vy = Math.floor((y + dy) / scale);
          if (vx >= 720 || vy >= 400) continue;
          if (colour(shown.data, (y * shown.width + x) * 4) !== colour(canvas, (vy * 720 + vx) * 4)) ++wrong;
        }
      fewest = Math.min(fewest, wrong);
    }
  assert.strictEqual(fewest, 0, `pixels not their VGA pixel's colour ${where}`);
}

async function picture(cdp, h, name) {
  fs.writeFileSync(path.join(h.work, `zoom-${name}.png`), Buffer.from(await screenshot(cdp), 'base64'));
}

async function zoomRun(page, h) {
  const cdp = await page.context().newCDPSession(page);
  await page.waitForFunction(() => document.body.dataset.state === 'start', null, { timeout: h.Step_Timeout });
  // The start card opens at its top at every zoom, Start reached below.
  for (const z of Zooms) {
    const size = await zoom(page, cdp, z);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.state === 'start', null, { timeout: h.Step_Timeout });
    const title = await boxOf(page, 'start-title');
    assert(title.top >= 0 && title.bottom <= size.height, `the card's title at ${z * 100} %: ${JSON.stringify(title)}`);
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'start');
    await picture(cdp, h, `start-${z * 100}`);
    await expectReachable(page, 'start', size, `at ${z * 100} %`);
  }
  await zoom(page, cdp, 1);
  await page.click('#start');
  await h.waitForMenu(page);

  // The picture's width on the screen, in device pixels, at each zoom.
  const widths = [];
  for (const z of Zooms) {
    const size = await zoom(page, cdp, z);
    const where = `at ${z * 100} %`;
    const stage = await boxOf(page, 'stage');
    const shown = stage.width * z;
    widths.push(Math.round(shown));
    assert(shown <= Window.width + 0.5, `the picture is wider than the window ${where}: ${shown}`);
    // At least as wide as the picture zoomed, or most of the window (the
    // controls' line under it, two or three lines at 200 %, takes its height).
    assert(shown >= Math.min(720 * z, Window.width * 0.85), `the picture is ${shown} device pixels wide ${where}`);
    if (h.screenshots && z === 2)
      fs.writeFileSync(path.join(h.screenshots, 'web-zoom-200.png'), Buffer.from(await screenshot(cdp), 'base64'));
    await picture(cdp, h, `menu-${z * 100}`);
    expectSharp(await shownPixels(page, cdp, stage), await canvasData(page), where);
    for (const id of ['capture-mouse', 'touch-keys', 'whole-pixels']) await expectReachable(page, id, size, where);
    if (z === 4) await expectScrolls(page, 'whole-pixels', where);
  }
  console.log(`the picture's width at ${Zooms.map((z) => z * 100).join(', ')} %: ${widths.join(', ')} device pixels`);

  // Whole pixels: the largest whole size that fits, at 200 % one device
  // pixel to a VGA pixel; kept for the next visit; and back.
  await zoom(page, cdp, 2);
  await page.click('#whole-pixels');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const stage = await boxOf(page, 'stage');
  expectWhole(await shownPixels(page, cdp, stage), await canvasData(page), 1, 'with Whole pixels at 200 %');
  const kept = await page.evaluate(() => [localStorage.getItem('appgen.whole-pixels'),
                                          document.getElementById('whole-pixels').getAttribute('aria-pressed')]);
  assert.deepStrictEqual(kept, ['1', 'true'], 'Whole pixels pressed and kept');
  await page.click('#whole-pixels');
  await zoom(page, cdp, 1);
  assert((await boxOf(page, 'stage')).width > 1200, 'Whole pixels let go: the picture fills the window again');

  // The ending panel's buttons reached at every zoom, the page scrolled.
  await page.focus('#screen');
  await page.keyboard.press('Enter');
  await h.waitForText(page, 'Handle:');
  await h.saveFormsToEnding(page);
  for (const z of Zooms) {
    const size = await zoom(page, cdp, z);
    await picture(cdp, h, `ending-${z * 100}`);
    for (const id of ['download', 'restart']) await expectReachable(page, id, size, `on the ending at ${z * 100} %`);
    if (z === 4) await expectScrolls(page, 'download', `on the ending at ${z * 100} %`);
  }
  const mail = await page.$eval('#ending-send a', (a) => [a.href, a.textContent]);
  assert.deepStrictEqual(mail, ['mailto:halvoren@example.org', 'halvoren@example.org']);
}

// The lens's words and their size in CSS pixels.
const lensSeen = (page) => page.evaluate(() => {
  const lens = document.getElementById('lens');
  const part = (id) => {
    const e = document.getElementById(id);
    return { text: e.textContent, size: parseFloat(getComputedStyle(e).fontSize),
             shown: e.getClientRects().length > 0 };
  };
  return { shown: lens.getClientRects().length > 0, label: part('lens-label'), field: part('lens-field'),
           shape: part('lens-shape'),
           roles: Array.from(document.querySelectorAll('#lens-menu button'), (b) =>
             [b.textContent, b.getAttribute('aria-current') === 'true', parseFloat(getComputedStyle(b).fontSize)]),
           hints: document.getElementById('controls').innerText };
});

async function waitLens(page, test, what, h) {
  try {
    await page.waitForFunction(`(${test})(document.getElementById('lens'))`, null,
                               { timeout: h.Step_Timeout, polling: 50 });
  } catch (e) {
    throw new Error(`the lens does not show ${what}: ${JSON.stringify(await lensSeen(page))}`);
  }
}

// A phone held upright: the menu's roles in the lens, "apply as coder"
// tapped there; the first field's label and what is typed, large; the
// date's shape; the coder's form after F10.
async function lensRun(page, h) {
  await page.waitForFunction(() => document.body.dataset.state === 'start', null, { timeout: h.Step_Timeout });
  await page.tap('#start');
  await h.waitForMenu(page);
  await waitLens(page, (l) => l.querySelectorAll('#lens-menu button').length === 4, 'the roles', h);
  let seen = await lensSeen(page);
  assert(seen.shown, 'the lens is shown');
  assert.deepStrictEqual(seen.roles.map((r) => r.slice(0, 2)),
                         [['apply as musician', true], ['apply as artist', false],
                          ['apply as coder', false], ['apply as other', false]]);
  assert(seen.roles.every((r) => r[2] >= 16), `the roles' size: ${JSON.stringify(seen.roles)}`);
  assert(!/Ctrl|keys as on a PC/.test(seen.hints), `desk hints on a touch screen: ${seen.hints}`);
  await page.screenshot({ path: path.join(h.work, 'lens-menu-390x844.png') });
  await h.recordTaken(page);
  await page.tap('#lens-menu button:nth-child(3)');
  await h.waitForText(page, 'Handle:');
  assert.deepStrictEqual(await page.evaluate(() => window.taken.map((e) => [e[1], e[2]])),
                         [[0, 80], [0, 80], [13, 0]], 'the tap as the arrows and Enter');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'touch-input');

  await page.keyboard.insertText('Kes');
  await waitLens(page, (l) => l.querySelector('#lens-field').textContent.startsWith('Kes'), 'Kes typed', h);
  seen = await lensSeen(page);
  assert.strictEqual(seen.label.text, 'Handle');
  assert(seen.label.size >= 16 && seen.field.size >= 16, `the lens's size: ${JSON.stringify(seen)}`);
  assert.strictEqual(seen.field.text, 'Kes\u00b7', 'the field with its cursor after Kes');
  assert.strictEqual(await page.$eval('#lens-field .cursor', (e) => e.textContent), '\u00b7');
  const lens = await boxOf(page, 'lens'), stage = await boxOf(page, 'stage');
  assert(lens.top >= stage.bottom - 0.5 && lens.bottom <= page.viewportSize().height,
         `the lens under the picture and in view: ${JSON.stringify([stage, lens])}`);

  // Date of Birth, the third field: its shape.
  await page.tap('#key-bar button[aria-label="Tab"]');
  await page.tap('#key-bar button[aria-label="Tab"]');
  await waitLens(page, (l) => l.querySelector('#lens-label').textContent === 'Date of Birth', 'the date', h);
  seen = await lensSeen(page);
  assert.strictEqual(seen.shape.text, 'Expected: 6 digits as 2/2/2');
  assert.strictEqual(seen.field.text, '\u00b7\u00b7/\u00b7\u00b7/\u00b7\u00b7');
  await page.tap('#key-bar button[aria-label="F10"]');
  await h.waitForText(page, h.Role_Markers.coder);
}

module.exports = { zoomRun, lensRun, Zooms };

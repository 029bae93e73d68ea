// The web edition at rest: CPU time of the page's main thread (CDP
// Performance metric TaskDuration) over 10 s at the menu and in a form with
// the cursor blinking, beside a blank page measured in the same run; then
// the same on a phone (touch emulation, the touch layer's text box focused).
//
// usage: node bench/web_idle_bench.js PAGE.html [SECONDS]   (make web-bench)
'use strict';
const path = require('path');
const { pathToFileURL } = require('url');
const { chromium } = require('../tests/web/node_modules/playwright-core');
const { Flags } = require('../tests/web/browser.js');

const page_url = pathToFileURL(path.resolve(process.argv[2] || 'build-web/appgen.html')).href;
const seconds = Number(process.argv[3] || 10);

async function taskSeconds(session) {
  const { metrics } = await session.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

// TaskDuration of each page over the same Seconds.
async function measure(sessions) {
  const before = await Promise.all(sessions.map(taskSeconds));
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = await Promise.all(sessions.map(taskSeconds));
  return after.map((t, i) => t - before[i]);
}

// The page at the menu and in a form, beside Blank (a page of the same
// context), in a context of Options; Touch: started by a tap and the
// on-screen keyboard's Enter (the touch layer's text box has the focus).
async function atRest(browser, options, blankHtml, touch) {
  const context = await browser.newContext(options);
  const blank = await context.newPage();
  if (blankHtml) await blank.setContent(blankHtml);
  else await blank.goto('about:blank');
  const page = await context.newPage();
  await page.goto(page_url);
  const sessions = [];
  for (const p of [page, blank]) {
    const session = await context.newCDPSession(p);
    await session.send('Performance.enable');
    sessions.push(session);
  }
  await page.waitForFunction(() => document.body.dataset.state === 'start');
  if (touch) await page.tap('#start');
  else await page.click('#start');
  await page.waitForFunction(() => Module.appgen.timing.firstInputWait !== null, null, { timeout: 120000 });
  // Settled: the last of the intro's work done, and the browser's after it
  // (its collection of the intro's garbage, which comes some seconds later).
  await page.waitForTimeout(12000);
  const menu = await measure(sessions);
  if (touch) await page.keyboard.insertText('\n');
  else await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('Handle:'),
                             null, { timeout: 60000 });
  await page.waitForTimeout(2000);
  const form = await measure(sessions);
  await context.close();
  return [menu, form];
}

async function main() {
  const browser = await chromium.launch({
    executablePath: process.env.APPGEN_CHROMIUM || '/usr/bin/chromium', headless: true, args: Flags,
  });
  const show = (what, [app, empty], beside) =>
    console.log(`${what}: ${app.toFixed(4)} s of CPU in ${seconds} s (${(app / seconds * 100).toFixed(2)} %);` +
                ` ${beside} ${empty.toFixed(4)} s`);
  const [menu, form] = await atRest(browser, { viewport: { width: 1000, height: 720 } }, null, false);
  show('at the menu', menu, 'a blank page beside it');
  show('in a form, the cursor blinking', form, 'a blank page beside it');
  // A phone: the touch layer's text box has the focus, its caret blinking
  // as any text box's does; beside it a page of a focused text box alone.
  const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  const [phoneMenu, phoneForm] = await atRest(browser, phone, '<textarea autofocus></textarea>', true);
  show('on a phone, at the menu', phoneMenu, 'a focused text box alone beside it');
  show('on a phone, in a form', phoneForm, 'a focused text box alone beside it');
  await browser.close();
}

main().catch((e) => {
  console.log(e.stack || String(e));
  process.exit(1);
});

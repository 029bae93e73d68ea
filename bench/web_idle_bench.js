// The web edition at rest: CPU time of the page's main thread (CDP
// Performance metric TaskDuration) over 10 s at the menu and in a form with
// the cursor blinking, beside a blank page measured in the same run.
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

async function main() {
  const browser = await chromium.launch({
    executablePath: process.env.APPGEN_CHROMIUM || '/usr/bin/chromium', headless: true, args: Flags,
  });
  const context = await browser.newContext({ viewport: { width: 1000, height: 720 } });
  const blank = await context.newPage();
  await blank.goto('about:blank');
  const page = await context.newPage();
  await page.goto(page_url);
  const sessions = [];
  for (const p of [page, blank]) {
    const session = await context.newCDPSession(p);
    await session.send('Performance.enable');
    sessions.push(session);
  }
  await page.click('#start');
  await page.waitForFunction(() => Module.appgen.timing.firstInputWait !== null, null, { timeout: 120000 });
  // Settled: the last of the intro's work done, and the browser's after it
  // (its collection of the intro's garbage, which comes some seconds later).
  await page.waitForTimeout(12000);
  const menu = await measure(sessions);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('Handle:'),
                             null, { timeout: 60000 });
  await page.waitForTimeout(2000);
  const form = await measure(sessions);
  const show = (what, [app, empty]) =>
    console.log(`${what}: ${app.toFixed(4)} s of CPU in ${seconds} s (${(app / seconds * 100).toFixed(2)} %);` +
                ` a blank page beside it ${empty.toFixed(4)} s`);
  show('at the menu', menu);
  show('in a form, the cursor blinking', form);
  await browser.close();
}

main().catch((e) => {
  console.log(e.stack || String(e));
  process.exit(1);
});

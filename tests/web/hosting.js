// The web edition as a site hosts it: served with the Content-Security-Policy
// doc/web.md gives, in a frame of another origin's page.
'use strict';
const assert = require('assert');
const fs = require('fs');
const http = require('http');

// The Content-Security-Policy doc/web.md gives for the page.
const Page_Policy = "default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; " +
                    "style-src 'unsafe-inline'; img-src data:; connect-src 'self'";

// The page served with that policy in a frame of another origin's page, at
// the smallest size doc/web.md gives: it runs, asks for nothing but itself
// and the discovery file beside it, and takes the keyboard only when clicked.
async function hostedRun(page, pagePath, timeout) {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(`${request.headers.host.split(':')[0]} ${request.url}`);
    if (request.url === '/appgen.html') {
      response.writeHead(200, { 'Content-Type': 'text/html', 'Content-Security-Policy': Page_Policy });
      response.end(fs.readFileSync(pagePath));
    } else if (request.url === '/host.html') {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end(`<!doctype html><link rel="icon" href="data:,"><input id="outer" autofocus>
        <iframe src="http://127.0.0.1:${server.address().port}/appgen.html" width="740" height="470"></iframe>`);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const problems = [];
    // The browser's own line for the discovery file this server does not
    // have (a 404) is no problem of the page's.
    page.on('console', (m) => {
      if (m.type() === 'error' && !(m.location().url || '').endsWith('/appgen-send.json')) problems.push(m.text());
    });
    await page.goto(`http://localhost:${server.address().port}/host.html`);
    await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'outer');
    const frame = page.frames().find((f) => f.url().endsWith('/appgen.html'));
    await frame.waitForFunction(() => document.body.dataset.state === 'start', null, { timeout });
    await page.keyboard.press('ArrowDown');  // the host page's own key
    assert.strictEqual(await frame.evaluate(() => document.hasFocus()), false, 'the frame took the focus at load');
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'outer');
    await frame.click('#start');
    await frame.waitForFunction(() => document.body.dataset.state === 'running', null, { timeout });
    assert.strictEqual(await frame.evaluate(() => document.activeElement.id), 'screen-keys', 'clicked, the frame has the keyboard');
    await frame.waitForFunction(() => Module.appgen.timing.firstInputWait !== null, null, { timeout: 2 * timeout });
    assert.deepStrictEqual(problems, [], 'errors (a refused script or style) in the console');
    // The page and, beside it, the file that says whether a receiver is
    // there (this plain server has none): nothing else, and nothing from
    // another origin.
    assert.deepStrictEqual(requests.filter((r) => r.startsWith('127.0.0.1')),
                           ['127.0.0.1 /appgen.html', '127.0.0.1 /appgen-send.json'], 'requests of the page');
    assert.strictEqual(await frame.evaluate(() => document.body.dataset.send), 'none', 'no Send without a receiver');
  } finally {
    server.close();
  }
}

module.exports = { hostedRun, Page_Policy };

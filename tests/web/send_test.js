// Browser tests of sending an application from the page, against a stand-in
// for the group's server that answers as the receiver does: the page and its
// discovery file served from one origin with the page's policy, POST /apply
// taking the file's bytes and giving a receipt (201, then 200 with the first
// receipt for the same bytes), or, as planned by a test, a refusal, an
// answer held back, a dropped connection, the whole server down.
//
// The ending panel with a receiver: Send first, Download beside it, "sent"
// only on the receipt, which is kept (a reload shows it and sends nothing);
// every refusal and a missing network said in words with Send again, the
// application kept and downloadable; a reload during a send sending the same
// bytes again; only the tab that drives the run sending; no Send where the
// discovery file is missing, broken or names another origin.
'use strict';
const assert = require('assert');
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { Page_Policy } = require('./hosting.js');

// The group's server as the page meets it. Plan: answers for the next posts,
// each { status, body, headers } (a refusal), 'hold' (taken into the inbox,
// the answer held back until released), or 'drop' (the connection cut);
// dropping: every post's connection cut (the browser tries a post again
// once where a connection it reused is cut).
async function standIn(pagePath) {
  const s = {
    discovery: { status: 200, body: '{"apply":"apply"}' },
    plan: [], posts: [], requests: [], inbox: new Map(), held: [],
  };
  let count = 0;
  const json = (response, status, body, headers = {}) => {
    response.writeHead(status, { 'Content-Type': 'application/json', ...headers });
    response.end(JSON.stringify(body));
  };
  // The receiver's own answer: the first receipt of these bytes, or a new one.
  const receive = (bytes) => {
    const sha256 = crypto.createHash('sha256').update(bytes).digest('hex');
    const first = s.inbox.get(sha256);
    if (first) return [200, { receipt: first.receipt, message: 'This application was already received.' }];
    const receipt = { name: `web-${String(++count).padStart(4, '0')}-${sha256.slice(0, 6)}`,
                      time: new Date().toISOString().replace(/\.\d+Z$/, 'Z'), sha256 };
    s.inbox.set(sha256, { receipt, bytes });
    return [201, { receipt, message: "Your application is in the group's inbox." }];
  };
  const server = http.createServer((request, response) => {
    s.requests.push(`${request.method} ${request.url}`);
    if (request.url === '/appgen.html') {
      response.writeHead(200, { 'Content-Type': 'text/html', 'Content-Security-Policy': Page_Policy });
      response.end(fs.readFileSync(pagePath));
    } else if (request.url === '/appgen-send.json') {
      response.writeHead(s.discovery.status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
      response.end(s.discovery.body);
    } else if (request.url === '/apply') {
      const chunks = [];
      request.on('data', (c) => chunks.push(c));
      request.on('end', () => {
        const bytes = Buffer.concat(chunks);
        s.posts.push({ method: request.method, type: request.headers['content-type'],
                       cookie: request.headers.cookie, bytes });
        const next = s.dropping ? 'drop' : s.plan.shift();
        if (next === 'drop') {
          request.socket.destroy();
        } else if (next === 'hold') {
          const [status, body] = receive(bytes);
          s.held.push(() => json(response, status, body));
        } else if (next) {
          json(response, next.status, next.body, next.headers);
        } else if (request.method !== 'POST') {
          json(response, 405, { error: 'method', message: 'Only POST.' }, { Allow: 'POST' });
        } else {
          json(response, ...receive(bytes));
        }
      });
    } else {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not here');
    }
  });
  const listen = (port) => new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  await listen(0);
  const port = server.address().port;
  s.url = `http://127.0.0.1:${port}/appgen.html`;
  // The whole server gone (connection refused), and back on the same port.
  s.down = () => new Promise((resolve) => {
    server.close(resolve);
    server.closeAllConnections();
  });
  s.up = () => listen(port);
  s.close = () => s.down().catch(() => {});
  return s;
}

const sendState = (page) => page.evaluate(() => document.body.dataset.send);

async function waitSend(page, wanted, h) {
  try {
    await page.waitForFunction((w) => document.body.dataset.send === w, wanted,
                               { timeout: h.Step_Timeout, polling: 50 });
  } catch (e) {
    throw new Error(`the send did not come to "${wanted}", it is "${await sendState(page).catch(() => '?')}"`);
  }
}

// What the ending panel shows of the send.
const panel = (page) => page.evaluate(() => {
  const shown = (id) => {
    const e = document.getElementById(id);
    return e.getClientRects().length > 0 && !e.closest('[hidden]');
  };
  const journal = JSON.parse(localStorage.getItem('appgen.journal') || 'null');
  return {
    title: document.getElementById('ending-title').textContent,
    send: shown('send') ? document.getElementById('send').textContent : null,
    words: shown('send-words') ? document.getElementById('send-words').textContent : '',
    receipt: shown('receipt') ? [document.getElementById('receipt-name').textContent,
                                 document.getElementById('receipt-time').textContent,
                                 document.getElementById('receipt-time').dateTime,
                                 document.getElementById('receipt-hash').textContent] : null,
    download: shown('download'), mail: shown('ending-send'), offer: shown('send-offer'),
    focus: document.activeElement && document.activeElement.id,
    told: document.getElementById('announcer').textContent,
    stored: journal && journal.ended && { sent: journal.ended.sent || null, sending: !!journal.ended.sending },
    file: Array.from(localStorage.getItem('appgen.xx-halv.app') || '', (c) => c.charCodeAt(0)),
  };
});

// The musician's forms saved as they stand, from Start to the ending panel,
// the intro passed (by reduced motion, or Skip intro where the browser's
// driver cannot ask for it).
async function toEnding(page, h) {
  await h.start(page);
  await page.waitForFunction(() => Module.appgen.timing.firstInputWait !== null ||
                                   !document.getElementById('skip-intro').hidden, null, { timeout: h.Step_Timeout });
  if (await page.evaluate(() => !document.getElementById('skip-intro').hidden)) await page.click('#skip-intro');
  await h.waitForMenu(page);
  await page.keyboard.press('Enter');
  await h.waitForText(page, 'Handle:');
  await h.saveFormsToEnding(page);
}

// The receipt as the panel shows it: its name, time and the hash's first 8.
function expectReceipt(seen, receipt, name) {
  const time = receipt.time.replace('T', ' ').replace('Z', ' UTC');
  assert.deepStrictEqual(seen.receipt, [receipt.name, time, receipt.time, receipt.sha256.slice(0, 8)],
                         `${name}: the receipt shown`);
  assert.deepStrictEqual(seen.stored, { sent: receipt, sending: false }, `${name}: the receipt stored`);
  assert.strictEqual(seen.title, 'Your application is sent', name);
  assert.strictEqual(seen.send, null, `${name}: no Send after the receipt`);
  assert(seen.download, `${name}: the download stays`);
}

// Served with a receiver: Send first (the focus on it), Download beside it,
// both in view from 740×470; sent, the receiver has the file's exact bytes as
// application/octet-stream with no cookie; the receipt shown, said and
// stored; a reload shows it and sends nothing.
async function sentRun(page, h) {
  const server = await standIn(h.pagePath);
  try {
    await page.goto(server.url);
    await toEnding(page, h);
    await waitSend(page, 'ready', h);
    let seen = await panel(page);
    assert.deepStrictEqual([seen.title, seen.send, seen.download, seen.mail, seen.offer, seen.focus],
                           ['Your application is ready', 'Send to the group', true, false, true, 'send'],
                           'the ending panel with a receiver');
    const order = await page.evaluate(() => Array.from(document.querySelectorAll('#send, #download'), (e) => e.id));
    assert.deepStrictEqual(order, ['send', 'download'], 'Send first');
    for (const [width, height] of [[740, 470], [390, 844]]) {
      await h.resize(page, width, height);
      for (const id of ['send', 'download']) {
        const box = await (await page.$(`#${id}`)).boundingBox();
        assert(box && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height,
               `#${id} at ${width}×${height}: ${JSON.stringify(box)}`);
      }
    }
    await h.resize(page, 800, 600);
    if (h.screenshots) await page.screenshot({ path: path.join(h.screenshots, 'web-send.png') });
    await page.keyboard.press('Enter');  // Send has the focus
    await waitSend(page, 'sent', h);
    seen = await panel(page);
    assert.strictEqual(server.posts.length, 1, 'posts');
    const post = server.posts[0];
    assert.deepStrictEqual([post.method, post.type, post.cookie], ['POST', 'application/octet-stream', undefined]);
    assert.deepStrictEqual(Array.from(post.bytes), seen.file, 'the bytes sent are the stored file');
    const downloaded = await h.download(page);
    assert(Buffer.compare(downloaded, post.bytes) === 0, 'the bytes sent are the downloaded file');
    const [receipt] = Array.from(server.inbox.values(), (v) => v.receipt);
    expectReceipt(seen, receipt, 'sent');
    assert(seen.told.startsWith('Sent.') && seen.told.includes(receipt.name) &&
           seen.told.includes(receipt.sha256.slice(0, 8)), `the live region: ${seen.told}`);
    if (h.screenshots) await page.screenshot({ path: path.join(h.screenshots, 'web-sent.png') });
    await h.resize(page, 390, 844);
    await page.screenshot({ path: path.join(h.work, 'sent-390x844.png') });
    await h.resize(page, 800, 600);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: h.Step_Timeout });
    await waitSend(page, 'sent', h);
    expectReceipt(await panel(page), receipt, 'after a reload');
    assert.strictEqual(server.posts.length, 1, 'a reload sends nothing');
    assert.deepStrictEqual(server.requests.filter((r) => !r.endsWith('.html') && !r.endsWith('.json')),
                           ['POST /apply'], 'requests');
  } finally {
    await server.close();
  }
}

// Each refusal, a dropped connection and the server down: "not sent" in
// words with Send again, said in the live region, the file still stored and
// downloadable; the server up again, Send again sends.
const Refusals = [
  [{ status: 405, body: { error: 'method', message: 'Only POST.' }, headers: { Allow: 'POST' } },
   /does not take applications the way/],
  [{ status: 413, body: { error: 'too-large', message: 'Too large.' } }, /up to 64 KiB/],
  [{ status: 415, body: { error: 'type', message: 'Wrong type.' } }, /refused the kind of file/],
  [{ status: 422, body: { error: 'not-an-application', message: 'Not an application.',
                          reason: 'a form altered', place: 'at line 5, column 48' } },
   /not an application as appgen writes it \(a form altered, at line 5, column 48\)/],
  [{ status: 429, body: { error: 'too-many', message: 'Too many.' }, headers: { 'Retry-After': '300' } },
   /from your address .* Send again in about 5 minutes\./],
  [{ status: 503, body: { error: 'unavailable', message: 'Full.' } }, /cannot take applications just now/],
  // nginx's own page where the receiver is not there, not JSON.
  [{ status: 502, body: '<html>Bad Gateway</html>' }, /answered with an error \(502\)/],
  // A receipt that is not one: not sent.
  [{ status: 201, body: { receipt: { name: 'x', time: 'today', sha256: 'abc' } } }, /without a receipt/],
  ['drop', /could not reach the group's server/],
];

async function refusalsRun(page, h) {
  const server = await standIn(h.pagePath);
  try {
    await page.goto(server.url);
    await toEnding(page, h);
    await waitSend(page, 'ready', h);
    const file = (await panel(page)).file;
    for (const [answer, words] of Refusals) {
      const name = answer === 'drop' ? 'a dropped connection' : `${answer.status}`;
      if (answer === 'drop') server.dropping = true;
      else server.plan.push(answer);
      await page.click('#send');
      await waitSend(page, 'not-sent', h).catch((e) => { throw new Error(`${name}: ${e.message}`); });
      server.dropping = false;
      const seen = await panel(page);
      assert(words.test(seen.words) && seen.words.startsWith('Not sent: '), `${name}: ${seen.words}`);
      assert(seen.words.endsWith('send it again, or download it.'), `${name}: ${seen.words}`);
      assert.strictEqual(seen.told.trim(), seen.words, `${name}: said in the live region`);
      // With no answer at all it is not known whether the file arrived: the
      // stored run stays marked as being sent (a reload sends again).
      assert.deepStrictEqual([seen.send, seen.download, seen.receipt, seen.stored, seen.focus],
                             ['Send again', true, null, { sent: null, sending: answer === 'drop' }, 'send'], name);
      assert.deepStrictEqual(seen.file, file, `${name}: the stored file`);
    }
    // Pictures to look at: the words at a desk's size and a phone's.
    for (const [width, height] of [[800, 600], [390, 844]]) {
      await h.resize(page, width, height);
      await page.screenshot({ path: path.join(h.work, `not-sent-${width}x${height}.png`) });
    }
    // The whole server down, then up.
    await server.down();
    await page.click('#send');
    await waitSend(page, 'not-sent', h);
    assert.match((await panel(page)).words, /could not reach the group's server/);
    await server.up();
    await page.click('#send');
    await waitSend(page, 'sent', h);
    const [receipt] = Array.from(server.inbox.values(), (v) => v.receipt);
    expectReceipt(await panel(page), receipt, 'sent after the server came back');
    assert.strictEqual(server.inbox.size, 1, 'one application in the inbox');
    expectSameBytes(await h.download(page), file, 'downloaded after the refusals');
  } finally {
    await server.close();
  }
}

function expectSameBytes(actual, expected, name) {
  assert.deepStrictEqual(Array.from(actual), expected, `${name}: the bytes`);
}

// A reload while the receiver holds its answer back (the file already in the
// inbox): the page sends the same bytes again by itself and shows the first
// receipt; one file in the inbox. A second tab opened meanwhile shows the
// other-tab notice and sends nothing; Continue here there shows the receipt.
async function reloadDuringSendRun(page, h) {
  const server = await standIn(h.pagePath);
  try {
    await page.goto(server.url);
    await toEnding(page, h);
    await waitSend(page, 'ready', h);
    server.plan.push('hold');
    await page.click('#send');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('appgen.journal')).ended.sending === true,
                               null, { timeout: h.Step_Timeout });
    assert.strictEqual(await sendState(page), 'sending');
    assert.strictEqual(await page.$eval('#send', (e) => e.getAttribute('aria-disabled')), 'true');
    // Another tab while this one sends: the notice, no post.
    const other = await page.context().newPage();
    await other.goto(server.url);
    await other.waitForFunction(() => document.body.dataset.state === 'other-tab' ||
                                      document.body.dataset.state === 'ended', null, { timeout: h.Step_Timeout });
    await other.waitForTimeout(300);
    assert.strictEqual(server.posts.length, 1, 'the second tab sent nothing');
    await other.close();
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: h.Step_Timeout });
    await waitSend(page, 'sent', h);
    assert.strictEqual(server.posts.length, 2, 'sent again after the reload');
    assert(Buffer.compare(server.posts[0].bytes, server.posts[1].bytes) === 0, 'the same bytes');
    assert.strictEqual(server.inbox.size, 1, 'one application in the inbox');
    const [receipt] = Array.from(server.inbox.values(), (v) => v.receipt);
    const seen = await panel(page);
    expectReceipt(seen, receipt, 'after the reload during a send');
    assert.match(seen.words, /already in the group's inbox/);
    server.held.forEach((answer) => answer());
  } finally {
    await server.close();
  }
}

// Only the tab that drives the run sends: with the ending in two tabs, Send
// in one turns the other to the notice; its Continue here shows the receipt.
async function twoTabsSendRun(page, h) {
  const server = await standIn(h.pagePath);
  try {
    await page.goto(server.url);
    await toEnding(page, h);
    await waitSend(page, 'ready', h);
    const other = await page.context().newPage();
    await other.goto(server.url);
    await other.waitForFunction(() => document.body.dataset.send === 'ready', null, { timeout: h.Step_Timeout });
    server.plan.push('hold');
    await other.click('#send');
    await page.waitForFunction(() => document.body.dataset.state === 'other-tab', null, { timeout: h.Step_Timeout });
    server.held.forEach((answer) => answer());
    await waitSend(other, 'sent', h);
    await page.click('#continue-here');
    await waitSend(page, 'sent', h);
    assert.strictEqual(server.posts.length, 1, 'one post');
    const [receipt] = Array.from(server.inbox.values(), (v) => v.receipt);
    expectReceipt(await panel(page), receipt, 'the first tab after Continue here');
    await other.close();
  } finally {
    await server.close();
  }
}

// The discovery file missing, broken or naming another origin: the ending as
// without a receiver (the email's way, no Send); then as it should be: Send.
const Discoveries = [
  ['missing', { status: 404, body: 'not here' }, 'none'],
  ['not JSON', { status: 200, body: 'apply' }, 'none'],
  ['no URL', { status: 200, body: '{"apply":5}' }, 'none'],
  ['another origin', { status: 200, body: '{"apply":"http://localhost:1/apply"}' }, 'none'],
  ['another scheme', { status: 200, body: '{"apply":"javascript:alert(1)"}' }, 'none'],
  ['the receiver', { status: 200, body: '{"apply":"apply"}' }, 'ready'],
];

async function discoveryRun(page, h) {
  const server = await standIn(h.pagePath);
  try {
    await page.goto(server.url);
    await toEnding(page, h);
    for (const [name, answer, wanted] of Discoveries) {
      server.discovery = answer;
      await page.reload();
      await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: h.Step_Timeout });
      await page.evaluate(() => appgenPage.send.found);
      assert.strictEqual(await sendState(page), wanted, name);
      const seen = await panel(page);
      assert.deepStrictEqual([seen.send !== null, seen.mail, seen.title],
                             [wanted === 'ready', wanted !== 'ready', 'Your application is ready'], name);
    }
    assert.strictEqual(server.posts.length, 0, 'nothing sent');
  } finally {
    await server.close();
  }
}

module.exports = { standIn, sentRun, refusalsRun, reloadDuringSendRun, twoTabsSendRun, discoveryRun };

// Sending the application to the group, where the page is served with a
// receiver. The host says so in a small file beside the page,
// appgen-send.json ({"apply": "URL relative to the page"}); the page asks its
// own origin for it and for nothing else. Opened from the disk or from any
// other server the file is not there, and the ending panel is as it always
// was: download the file and send it by email.
//
// Send posts the file's exact bytes. "Sent" is said only on the receiver's
// receipt (201, or 200 for bytes it already has, with the first receipt),
// which is kept with the stored run: a reload shows the receipt, never Send
// again. Anything else is "not sent" in words, with Send again; the
// application stays stored and downloadable meanwhile. A send under way is
// marked in the stored run too, so a reload in the middle of it sends the
// same bytes again, which the receiver answers with the same receipt. Only
// the tab that drives the run sends (tabs.js): Send takes the run, as Start
// again does, and holds it until the answer has come and is stored.
import { journal } from './journal.js';
import { live } from './live.js';
import { tabs } from './tabs.js';

const Discovery_File = 'appgen-send.json';
// Past this the send is given up as unanswered (the server in front has
// its own, shorter, timeouts).
const Answer_Ms = 60000;
const Hash_Shown = 8;
const Receipt_Time = /^(\d{4}-\d\d-\d\d)T(\d\d:\d\d:\d\d)(\.\d+)?Z$/;

let target = null;       // the receiver's URL, once found
let shown = null;        // { ending, bytes } while the ending panel offers a send
let sending = null;      // the send under way: { controller }
let outcome = null;      // the words of the last send that failed, in this page
let elements = null;

// A receipt as the receiver gives it, or null for anything else.
function receiptOf(r) {
  if (!r || typeof r !== 'object') return null;
  // The name as the inbox has it: any text of a line, shown as text.
  const ok = typeof r.name === 'string' && r.name.length <= 255 && r.name.trim() !== '' &&
             !/[\x00-\x1f\x7f-\x9f]/.test(r.name) &&
             typeof r.time === 'string' && Receipt_Time.test(r.time) &&
             typeof r.sha256 === 'string' && /^[0-9a-f]{64}$/.test(r.sha256);
  return ok ? { name: r.name, time: r.time, sha256: r.sha256 } : null;
}

// The receiver's URL from the discovery file's text, or null: only one of
// the page's own origin, over http or https.
function receiverOf(text) {
  let j;
  try {
    j = JSON.parse(text);
  } catch (e) {
    return null;
  }
  if (!j || typeof j !== 'object' || typeof j.apply !== 'string' || !j.apply) return null;
  let url;
  try {
    url = new URL(j.apply, window.location.href);
  } catch (e) {
    return null;
  }
  if (url.origin !== window.location.origin || !/^https?:$/.test(url.protocol)) return null;
  url.hash = '';
  return url.href;
}

async function discover() {
  if (!/^https?:$/.test(window.location.protocol)) return null;
  try {
    const answer = await fetch(new URL(Discovery_File, window.location.href),
                               { cache: 'no-store', credentials: 'omit', mode: 'same-origin' });
    return answer.ok ? receiverOf(await answer.text()) : null;
  } catch (e) {
    return null;  // not served, or refused by the site's policy: the ending as without it
  }
}

// --- Words ---------------------------------------------------------------------
// Retry-After (seconds, or an HTTP date) as words: "in about 5 minutes".
function retryWords(value) {
  if (!value) return '';
  let seconds = /^\d+$/.test(value.trim()) ? Number(value.trim())
                                            : (Date.parse(value) - Date.now()) / 1000;
  if (!Number.isFinite(seconds) || seconds < 0) return '';
  seconds = Math.ceil(seconds);
  if (seconds < 90) return ` Send again in ${Math.max(seconds, 1)} seconds or later.`;
  const minutes = Math.ceil(seconds / 60);
  if (minutes < 90) return ` Send again in about ${minutes} minutes.`;
  return ` Send again in about ${Math.ceil(minutes / 60)} hours.`;
}

const Kept = ' Your application is still kept in this browser: send it again, or download it.';

// Why a send did not make it, in words, from the answer's Status, its JSON
// Body (or null) and its Retry-After; Status 0: no answer at all.
function notSentWords(status, body, retryAfter) {
  const said = (key) => (body && typeof body[key] === 'string' ? body[key].slice(0, 300) : '');
  let why;
  switch (status) {
    case 0:
      why = 'the page could not reach the group\'s server. Check the connection to the internet.';
      break;
    case 405:
      why = 'the group\'s server does not take applications the way this page sent it.';
      break;
    case 413:
      why = 'the group\'s server takes files of up to 64 KiB, and this one is larger.';
      break;
    case 415:
      why = 'the group\'s server refused the kind of file the page sent.';
      break;
    case 422: {
      const where = [said('reason'), said('place')].filter(Boolean).join(', ');
      why = 'the group\'s server says this is not an application as appgen writes it' +
            (where ? ` (${where}).` : '.');
      break;
    }
    case 429:
      why = 'the group\'s server has taken as many applications from your address as it ' +
            'takes for now.' + retryWords(retryAfter);
      break;
    case 503:
      why = 'the group\'s server cannot take applications just now. Send again later.';
      break;
    case 200:
    case 201:
      why = 'the group\'s server answered without a receipt.';
      break;
    default:
      why = `the group's server answered with an error (${status}).` +
            (said('message') ? ` It says: ${said('message')}` : '');
  }
  return 'Not sent: ' + why + Kept;
}

// The receipt's time as "2026-12-14 03:04:05 UTC".
function timeWords(time) {
  const m = Receipt_Time.exec(time);
  return m ? `${m[1]} ${m[2]} UTC` : time;
}

// --- The panel -----------------------------------------------------------------
function render() {
  const e = elements;
  const offered = shown !== null && target !== null;
  const receipt = offered ? receiptOf(shown.ending.sent) : null;
  const state = !offered ? 'none' : receipt ? 'sent' : sending ? 'sending' : outcome ? 'not-sent' : 'ready';
  document.body.dataset.send = state;
  e.offer.hidden = !offered || state === 'sent';
  // With a receiver the offer says the email's way in a line of its own.
  if (offered) e.mail.hidden = true;
  e.button.hidden = !offered || state === 'sent';
  e.button.textContent = state === 'sending' ? 'Sending…' : state === 'not-sent' ? 'Send again' : 'Send to the group';
  e.button.setAttribute('aria-disabled', state === 'sending' ? 'true' : 'false');
  e.words.textContent = state === 'sending' ? 'Sending your application to the group…'
                      : state === 'not-sent' ? outcome
                      : state === 'sent' ? (shown.ending.sentBefore
                                             ? 'It was already in the group\'s inbox: this is its receipt.'
                                             : 'It is in the group\'s inbox. Its receipt:')
                      : '';
  e.words.hidden = !e.words.textContent;
  e.words.classList.toggle('refused', state === 'not-sent');
  e.receipt.hidden = !receipt;
  if (receipt) {
    e.name.textContent = receipt.name;
    e.time.textContent = timeWords(receipt.time);
    e.time.dateTime = receipt.time;
    e.hash.textContent = receipt.sha256.slice(0, Hash_Shown);
    e.hash.title = receipt.sha256;
  }
  if (offered && document.body.dataset.state === 'ended') {
    document.getElementById('ending-title').textContent =
        receipt ? 'Your application is sent' : 'Your application is ready';
  }
}

function focusIfOurs(element) {
  if (element && (document.hasFocus() || window.top === window)) element.focus();
}

async function post(bytes, signal) {
  const answer = await fetch(target, {
    method: 'POST', body: bytes, headers: { 'Content-Type': 'application/octet-stream' },
    cache: 'no-store', credentials: 'omit', mode: 'same-origin', signal: signal,
  });
  let body = null;
  try {
    body = await answer.json();
  } catch (e) {
    // not JSON (a proxy's own page): the status says enough
  }
  return { status: answer.status, body: body, retryAfter: answer.headers.get('Retry-After') };
}

// Sends the shown application: from Send, and by itself after a reload in
// the middle of a send.
async function send() {
  if (!shown || !target || sending || receiptOf(shown.ending.sent)) return;
  if (tabs.heldElsewhere()) {
    tabs.showNotice();
    return;
  }
  tabs.take(false);
  const mine = shown;
  const controller = new AbortController();
  sending = { controller: controller };
  outcome = null;
  mine.ending.sending = true;
  journal.updateEnded({ sending: true });
  render();
  live.announce('Sending your application to the group…');
  const timer = setTimeout(() => controller.abort(), Answer_Ms);
  let answer;
  try {
    answer = await post(mine.bytes, controller.signal);
  } catch (e) {
    answer = { status: 0, body: null, retryAfter: null };
  }
  clearTimeout(timer);
  if (sending && sending.controller === controller) sending = null;
  const receipt = (answer.status === 200 || answer.status === 201) && answer.body
                  ? receiptOf(answer.body.receipt) : null;
  if (receipt) {
    mine.ending.sending = undefined;
    mine.ending.sent = receipt;
    mine.ending.sentBefore = answer.status === 200;
    journal.updateEnded({ sending: undefined, sent: receipt, sentBefore: mine.ending.sentBefore });
  } else if (answer.status !== 0) {
    mine.ending.sending = undefined;
    journal.updateEnded({ sending: undefined });
  }
  // No answer at all (no network, or the page being left, which cuts the
  // request off): whether it arrived is not known, so the stored run stays
  // marked as being sent, and the page loaded again sends again to learn.

  tabs.letGo();
  if (shown !== mine) return;  // the panel was left meanwhile (Start again)
  outcome = receipt ? null : notSentWords(answer.status, answer.body, answer.retryAfter);
  const hadFocus = document.activeElement === elements.button;
  render();
  if (receipt) {
    live.announce(`Sent. ${elements.words.textContent} ${receipt.name}, ` +
                       `${timeWords(receipt.time)}, ${receipt.sha256.slice(0, Hash_Shown)}.`);
    if (hadFocus) focusIfOurs(document.getElementById('download'));
  } else {
    live.announce(outcome);
  }
}

// (Exported as send: send() here is the sending itself.)
const sender = {
  receiptOf: receiptOf,
  receiverOf: receiverOf,
  // The ending panel shows Ending (as panels.js has it, with what the
  // stored run holds of a send) and the file's Bytes; Ready: an
  // application to send (null: the panel shows none, or is left).
  show(ending, bytes, ready) {
    shown = ready ? { ending: ending, bytes: bytes } : null;
    outcome = null;
    render();
    // A reload in the middle of a send: the same bytes again.
    if (shown && target && ending.sending === true && !receiptOf(ending.sent)) send();
  },
  // Where the focus goes on the panel: Send, where it is offered.
  first: () => (shown && target && !elements.button.hidden ? elements.button : null),
  setUp() {
    elements = {
      offer: document.getElementById('send-offer'),
      mail: document.getElementById('ending-send'),
      button: document.getElementById('send'),
      words: document.getElementById('send-words'),
      receipt: document.getElementById('receipt'),
      name: document.getElementById('receipt-name'),
      time: document.getElementById('receipt-time'),
      hash: document.getElementById('receipt-hash'),
    };
    elements.button.addEventListener('click', () => send());
    render();
    // Settled once the page knows whether it can send (for the tests).
    sender.found = discover().then((url) => {
      target = url;
      if (!target || !shown) return;
      const hadFocus = document.activeElement === document.getElementById('download');
      sender.show(shown.ending, shown.bytes, true);
      if (hadFocus && !elements.button.hidden) focusIfOurs(elements.button);
    }).then(() => target);
  },
};

export { sender as send };

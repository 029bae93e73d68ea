// Input that has come and not yet been handed to the program: the keys,
// mouse moves and buttons the page's modules post, queued until the host
// takes them (journal.js takes them for it, and keeps them in the journal).
// An input is [kind, a, b], and a pasted key [key, a, b, paste], with the
// number of its paste: only the beeps heard depend on that (beeps.js), never
// the run, so the journal's events leave it out (the input not yet taken
// when the page is left keeps it).
import { Event_Kind } from './page_protocol.js';

const queue = [];
let head = 0, wake = null, lastPaste = 0;
export const input = {
  post(kind, a, b, paste) {
    if (paste) lastPaste = Math.max(lastPaste, paste);
    queue.push(paste ? [kind, a, b, paste] : [kind, a, b]);
    if (wake) { const w = wake; wake = null; w(); }
  },
  // The number for the keys of a new paste.
  newPaste: () => ++lastPaste,
  // Inputs kept from an earlier page: their pastes' numbers are taken.
  pastesSeen(inputs) {
    for (const e of inputs) lastPaste = Math.max(lastPaste, e[3] || 0);
  },
  pending: () => queue.length - head,
  // The inputs not yet taken, a copy.
  untaken: () => queue.slice(head),
  // The next input, or null when there is none or it is a key and the
  // keyboard buffer has no room (KeyRoom false): it waits for room.
  take(keyRoom) {
    if (head >= queue.length) return null;
    const e = queue[head];
    if (e[0] === Event_Kind.key && !keyRoom) return null;
    if (++head > 4096 && head * 2 > queue.length) {
      queue.splice(0, head);
      head = 0;
    }
    return e;
  },
  clear() { queue.length = 0; head = 0; },
  wait: () => new Promise((resolve) => { wake = resolve; }),
  waiting: () => wake !== null,
};

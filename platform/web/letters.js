// Typed text as the keys a field takes: printable ASCII as it is, letters
// with marks as their plain letters (é is e, ß is ss, “ ” are ", – is -),
// from the program's own table (platform/plain_letters.h, in the
// WebAssembly), so the page and the terminal type a name alike. A character
// with no plain form is refused: the speaker's beep (once for a whole paste)
// and a short note over the foot of the picture, which screen readers hear.
import { beeps } from './beeps.js';
import { pcKeys } from './pc_keys.js';
import { program } from './program.js';

const Note_Ms = 5000;
let note = null, noteTimer = null;

// The plain text of one character ('' for a mark that is left out), or
// null when it has none.
function plain(ch) {
  const c = ch.codePointAt(0);
  if (c >= 32 && c < 127) return ch;
  return program.plainLetters(c);
}

// The PC keys [character, 0] Text is typed as: a line break is Enter, a
// tab a space (in copied text it is spacing), other controls nothing; the
// characters with no plain form are added to Refused, if given.
function keysOf(text, refused) {
  const enter = pcKeys.keys.Enter[0];  // the program's key table (pc_keys.js)
  const keys = [];
  let afterCr = false;
  for (const ch of text) {
    const c = ch.codePointAt(0);
    const cr = afterCr;
    afterCr = c === 13;
    if (c === 13 || (c === 10 && !cr)) keys.push(enter.slice());
    else if (c === 9) keys.push([32, 0]);
    else if (c >= 32 && c !== 127) {
      const p = plain(ch);
      if (p === null) {
        if (refused && !(c >= 0x80 && c < 0xa0)) refused.push(ch);
      } else {
        for (const k of p) keys.push([k.charCodeAt(0), 0]);
      }
    }
  }
  return keys;
}

// Characters left out for want of a plain form: the beep, and the note.
function refuse(chars, paste) {
  beeps.refused(paste);
  if (!note || chars.length === 0) return;
  const shown = Array.from(new Set(chars));
  const listed = shown.slice(0, 6).join(' ') + (shown.length > 6 ? ' …' : '');
  note.textContent = `Left out: ${listed}. The form takes plain letters, digits and signs ` +
                     '(é is typed as e, ß as ss).';
  note.hidden = false;
  clearTimeout(noteTimer);
  noteTimer = setTimeout(() => { note.hidden = true; }, Note_Ms);
}

export const letters = {
  keysOf: keysOf,
  refuse: refuse,
  // A run starts or ends: no note left over.
  reset() {
    clearTimeout(noteTimer);
    if (note) note.hidden = true;
  },
  setUp() {
    note = document.getElementById('typing-note');
  },
};

// The keyboard: browser keys as PC keys (a character, or 0 and a scan code),
// and pasted text typed as keys. Keys the PC has no use for (Ctrl-C, F5,
// F12 and the like) stay the browser's. The keys are the program's while the
// focus is on the picture (its hidden text box, ime.js), on nothing or on the
// touch text box; on one of the page's controls they are the browser's (Tab,
// Enter, Space act there). Text that comes with no key event of its own (an
// input method's) is ime.js's.
// Ctrl+M, which no PC key comes from, moves the focus from the picture to the
// page's controls and back: the program takes Tab, so that is the way out.
// The PC keys of browser keys and of Alt with a character, from the
// program's key table (pc_keys.js, written when the page is built). F5,
// F11 and F12, which the program does not use, are not there: they stay
// the browser's.
import { speaker } from './display.js';
import { input } from './input.js';
import { letters } from './letters.js';
import { Event_Kind } from './page_protocol.js';
import { pcKeys } from './pc_keys.js';
import { running } from './run_state.js';

const Keys = pcKeys.keys;
const Alt_Scans = pcKeys.alt;
const Code_Chars = {
  BracketLeft: '[', BracketRight: ']', Semicolon: ';', Quote: "'", Backquote: '`',
  Backslash: '\\', Comma: ',', Period: '.', Slash: '/', Minus: '-', Equal: '=',
};
// Alt with a key: the scan code of the key's place on a PC keyboard.
function altScan(code) {
  let ch = Code_Chars[code];
  if (/^Key[A-Z]$/.test(code)) ch = code[3].toLowerCase();
  if (/^Digit[0-9]$/.test(code)) ch = code[5];
  return (ch !== undefined && Alt_Scans[ch]) || 0;
}

// The PC key [character, scan] for a keydown, or null when the PC has none.
function pcKey(e) {
  const mod = e.altKey && !e.ctrlKey ? 3 : e.ctrlKey && !e.altKey ? 2 : e.shiftKey ? 1 : 0;
  const key = Keys[e.key];
  if (key) return key[mod] && key[mod].slice();
  if (mod === 3) {
    const scan = altScan(e.code);
    return scan ? [0, scan] : null;
  }
  if (mod === 2) return null;
  if (e.key.length === 1) {
    const c = e.key.charCodeAt(0);
    if (c >= 32 && c < 127) return [c, 0];
  }
  return null;
}

let screen = null;

// Whether keys on Target are the program's.
function forProgram(target) {
  return !target || target === document || target === document.body ||
         target === document.documentElement || target === screen || target.id === 'screen-keys' ||
         target.id === 'touch-input';
}

// The page's controls that take the focus, as they are now shown, in order.
function controls() {
  const all = document.querySelectorAll('button, a[href], input, select, textarea, [tabindex]');
  return Array.from(all).filter((e) => !forProgram(e) && e.tabIndex >= 0 && !e.disabled &&
                                       e.getClientRects().length > 0);
}

// Ctrl+M: from the picture to the first of the page's controls after it
// (or before it, if none follows), and from a control back to the picture.
function moveFocus(from) {
  if (!forProgram(from)) {
    screen.focus();
    return;
  }
  const shown = controls();
  const after = shown.find((e) => screen.compareDocumentPosition(e) & Node.DOCUMENT_POSITION_FOLLOWING);
  const to = after || shown[0];
  if (to) to.focus();
}

// The M key by its letter, or by its place where the layout has no Latin letters.
const isWayOut = (e) => e.ctrlKey && !e.altKey && !e.metaKey && !e.shiftKey &&
    (/^[mM]$/.test(e.key) || (!/^[a-zA-Z]$/.test(e.key) && e.code === 'KeyM'));

function onKeyDown(e) {
  speaker.unlock();
  if (!running()) return;
  // A key that an input method is composing with is the input method's:
  // its text comes at the composition's end (ime.js).
  if (e.isComposing || e.keyCode === 229) return;
  if (isWayOut(e)) {
    e.preventDefault();
    e.stopPropagation();
    moveFocus(e.target);
    return;
  }
  if (!forProgram(e.target)) return;  // the page's own controls
  const key = pcKey(e);
  const typed = key ? [key] : lettersOf(e);
  if (!typed) return;
  e.preventDefault();
  e.stopPropagation();
  for (const k of typed) input.post(Event_Kind.key, k[0], k[1]);
}

// A character beyond ASCII typed (a letter with marks, a curly quote):
// the keys of its plain letters, or none, refused with a beep and a note,
// when it has none. Null for what is no character typed.
function lettersOf(e) {
  if ((e.ctrlKey || e.altKey) && e.ctrlKey !== e.altKey) return null;  // AltGr is both
  if (e.metaKey || Array.from(e.key).length !== 1 || e.key.codePointAt(0) < 128) return null;
  const refused = [];
  const keys = letters.keysOf(e.key, refused);
  if (refused.length) letters.refuse(refused, 0);
  return keys;
}

// Pasted text is typed as keys: line breaks are Enter, tabs spaces, other
// controls left out, letters with marks their plain letters; characters
// with no plain form are left out, with one beep and a note for the paste.
// However long, it waits in the page's queue for room in the keyboard buffer.
// Its keys are marked as one paste's: the beeps they cause sound as one.
function onPaste(e) {
  if (!running() || !forProgram(e.target)) return;
  const text = (e.clipboardData || window.clipboardData).getData('text');
  e.preventDefault();
  const paste = input.newPaste();
  const refused = [];
  for (const key of letters.keysOf(text, refused)) input.post(Event_Kind.key, key[0], key[1], paste);
  if (refused.length) letters.refuse(refused, paste);
}

export const keys = {
  pcKey: pcKey,
  setUp(screenElement) {
    screen = screenElement;
    window.addEventListener('keydown', onKeyDown, true);
    document.addEventListener('paste', onPaste);
  },
};

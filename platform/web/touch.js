// Touch: a text box that raises the on-screen keyboard and a bar of the keys
// a phone lacks. Shown on touch devices (a coarse pointer, or the first
// touch) and by "Touch keys" for anyone.
//
// What the on-screen keyboard does to the box reaches the program as keys:
// the box's text is followed, and each change to it is typed as Backspaces
// for what went and characters for what came, so a word the keyboard's
// prediction or autocorrect replaces becomes the keys that replace it on
// the screen. With the focus the box starts with a space the applicant does
// not type, so a backspace on an "empty" box still has something to delete. Physical keys
// pressed in the box are keys.js's (it takes them before the box sees
// them); Android's keyboards send keydown "Unidentified" (229), which
// keys.js leaves alone, and their text comes here.
import { display, speaker } from './display.js';
import { input } from './input.js';
import { keys } from './keys.js';
import { letters } from './letters.js';
import { Event_Kind } from './page_protocol.js';
import { pcKeys } from './pc_keys.js';
import { running } from './run_state.js';

const Sentinel = ' ';
// The PC keys [character, scan] of a change to the box, from the
// program's key table (pc_keys.js).
const Backspace = pcKeys.keys.Backspace[0], Enter = pcKeys.keys.Enter[0];
// Every screen has its words (menu, fields, what it tells) under the logo,
// from this row (0-based) down.
const Words_Row = 13;
// [label, accessible name, the browser key it stands for]: keys.js gives
// the PC key.
const Bar_Keys = [
  ['Esc', 'Esc', { key: 'Escape' }], ['Tab', 'Tab', { key: 'Tab' }],
  ['\u21e7Tab', 'Shift+Tab', { key: 'Tab', shiftKey: true }],
  ['\u2191', 'Up arrow', { key: 'ArrowUp' }], ['\u2193', 'Down arrow', { key: 'ArrowDown' }],
  ['\u2190', 'Left arrow', { key: 'ArrowLeft' }], ['\u2192', 'Right arrow', { key: 'ArrowRight' }],
  ['Home', 'Home', { key: 'Home' }], ['End', 'End', { key: 'End' }],
  ['Ins', 'Insert', { key: 'Insert' }], ['Del', 'Delete', { key: 'Delete' }],
  ['F10', 'F10', { key: 'F10' }], ['Alt-D', 'Alt+D', { key: 'd', code: 'KeyD', altKey: true }],
  ['Alt-E', 'Alt+E', { key: 'e', code: 'KeyE', altKey: true }],
];
let box = null, toggle = null, composing = false, resetLater = false;
// The box's text as last seen, and whether it begins with the sentinel (a
// composition may take it away until it ends).
let last = '', hasSentinel = false;
let chosen = false;  // shown or hidden by the applicant, or by the first touch

const shown = () => document.body.dataset.touch === 'on';

// The PC keys [character, scan] that text stands for: as typed or pasted
// (letters.js); characters with no plain form go into Refused, if given.
const keysOf = (text, refused) => letters.keysOf(text, refused);

// The box emptied: after Enter, Tab or a key of the bar the program's
// cursor is elsewhere, and the keyboard's next word must not replace text
// the box no longer stands for. Never in the middle of a composition: the
// keyboard owns that text until it ends. With the focus the box holds the
// sentinel, the caret after it; without, nothing (its placeholder shows).
function reset() {
  if (composing) {
    resetLater = true;
    return;
  }
  resetLater = false;
  hasSentinel = document.activeElement === box;
  last = hasSentinel ? Sentinel : '';
  if (box.value !== last) box.value = last;
  if (hasSentinel) box.setSelectionRange(1, 1);
}

// The sentinel back in front, once the keyboard is done with the text.
function restoreSentinel() {
  if (composing || hasSentinel || document.activeElement !== box) return;
  box.value = last = Sentinel + box.value;
  hasSentinel = true;
  box.setSelectionRange(last.length, last.length);
}

// The box changed: what went from the end of the old text is Backspaces,
// what came is typed. Text the program never got (a character it has no
// key for, the sentinel) takes no Backspace to remove. A change of more
// than one key (a word put in whole, text pasted into the box) is one
// paste's: the beeps its keys cause sound as one.
function onInput() {
  const now = box.value;
  let same = 0;
  while (same < last.length && same < now.length && last[same] === now[same]) ++same;
  const sentinelGone = hasSentinel && same === 0;
  const gone = last.slice(sentinelGone ? 1 : same), came = now.slice(same);
  // The sentinel alone deleted: a backspace on the empty box.
  const removed = sentinelGone && !gone && !came ? 1 : keysOf(gone).length;
  if (running()) {
    const refused = [];
    const typed = keysOf(came, refused);
    const paste = removed + typed.length + refused.length > 1 ? input.newPaste() : 0;
    for (let i = 0; i < removed; ++i) input.post(Event_Kind.key, Backspace[0], Backspace[1], paste);
    for (const key of typed) input.post(Event_Kind.key, key[0], key[1], paste);
    if (refused.length) letters.refuse(refused, paste);
  }
  last = now;
  if (sentinelGone) hasSentinel = false;
  if (/[\r\n]/.test(came)) reset();
  else restoreSentinel();
}

// A line break the keyboard asks for (Enter in a textarea) is Enter, not
// text in the box.
function onBeforeInput(e) {
  if (e.inputType !== 'insertLineBreak' && e.inputType !== 'insertParagraph') return;
  e.preventDefault();
  if (running()) input.post(Event_Kind.key, Enter[0], Enter[1]);
  reset();
}

function press(key) {
  speaker.unlock();
  const [ch, scan] = keys.pcKey(key[2]);
  if (running()) input.post(Event_Kind.key, ch, scan);
  reset();
}

function show(on) {
  if (on === shown()) return;
  document.body.dataset.touch = on ? 'on' : 'off';
  toggle.setAttribute('aria-pressed', on ? 'true' : 'false');
  display.fit();
}

// The picture's cursor row in view above the key bar and the on-screen
// keyboard: after the keyboard comes or goes and when the cursor moves.
let viewPending = false;
function keepCursorInViewSoon() {
  if (viewPending || !shown()) return;
  viewPending = true;
  requestAnimationFrame(() => {
    viewPending = false;
    keepCursorInView();
  });
}
function keepCursorInView() {
  if (!shown()) return;
  const bar = document.getElementById('touch');
  const view = window.visualViewport;
  // The part of the window the on-screen keyboard covers, where the
  // browser does not shrink the window for it (unzoomed): the bar sits
  // above it.
  const covered = view && view.scale < 1.01 ?
      Math.max(0, window.innerHeight - view.offsetTop - view.height) : 0;
  if (bar.style.bottom !== covered + 'px') bar.style.bottom = covered + 'px';
  if (!running() || document.activeElement !== box) return;
  const cursor = document.getElementById('cursor');
  const stage = document.getElementById('stage').getBoundingClientRect();
  const rowHeight = stage.height / 25;
  let rowTop, rowBottom;
  if (cursor.hidden) {
    // No cursor (the menu, a screen to read): its words, under the logo.
    rowTop = stage.top + Words_Row * rowHeight;
    rowBottom = stage.bottom;
  } else {
    // The cursor's text row with a row's margin around it.
    const at = cursor.getBoundingClientRect();
    rowTop = at.bottom - rowHeight - rowHeight;
    rowBottom = at.bottom + rowHeight;
  }
  const top = view ? view.offsetTop : 0;
  const bottom = bar.getBoundingClientRect().top;
  if (rowTop < top) window.scrollBy(0, rowTop - top);
  else if (rowBottom > bottom) window.scrollBy(0, Math.min(rowBottom - bottom, rowTop - top));
}

function makeBar() {
  const bar = document.getElementById('key-bar');
  for (const key of Bar_Keys) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = key[0];
    button.setAttribute('aria-label', key[1]);
    // A tap or click leaves the focus where it is: with the box, the
    // on-screen keyboard stays up.
    button.addEventListener('pointerdown', (e) => e.preventDefault());
    button.addEventListener('mousedown', (e) => e.preventDefault());
    button.addEventListener('click', () => {
      press(key);
      // A moment of the key's colour for the tap (:active stays on after a
      // touch in some browsers).
      button.classList.add('pressed');
      setTimeout(() => button.classList.remove('pressed'), 120);
    });
    bar.appendChild(button);
  }
}

export const touch = {
  // Where the keyboard goes when the program starts: the box on a touch
  // device, the picture elsewhere.
  focus() {
    if (shown()) box.focus({ preventScroll: true });
    else display.screen().focus();
  },
  shown: shown,
  // The program waits for input: what it asks about in view.
  waiting: keepCursorInViewSoon,
  setUp(screen) {
    box = document.getElementById('touch-input');
    toggle = document.getElementById('touch-keys');
    makeBar();
    box.value = '';
    box.addEventListener('beforeinput', onBeforeInput);
    box.addEventListener('input', onInput);
    box.addEventListener('compositionstart', () => { composing = true; });
    box.addEventListener('compositionend', () => {
      composing = false;
      if (resetLater) reset();
      else restoreSentinel();
    });
    box.addEventListener('focus', () => {
      speaker.unlock();
      if (!box.value) reset();
    });
    box.addEventListener('blur', () => { if (box.value === Sentinel) reset(); });
    // A key keys.js took while the box had it (it comes before this on the
    // window): the box's text stands for nothing now.
    window.addEventListener('keydown', (e) => {
      if (e.defaultPrevented && e.target === box && !e.isComposing) reset();
    }, true);
    toggle.addEventListener('click', () => {
      chosen = true;
      show(!shown());
      // The keyboard goes back to the program: to the box, or the picture.
      if (running()) touch.focus();
    });
    // The first touch shows the layer, unless the applicant has chosen; a
    // tap on the picture gives the box the keyboard, and is never the
    // mouse's (no mouse events follow).
    window.addEventListener('pointerdown', (e) => {
      if (e.pointerType !== 'touch' || chosen || e.target === toggle) return;
      chosen = true;
      show(true);
    }, true);
    let touched = false;
    screen.addEventListener('pointerdown', (e) => {
      touched = e.pointerType === 'touch';
      if (touched) e.preventDefault();
    });
    screen.addEventListener('click', () => {
      if (touched && running()) box.focus({ preventScroll: true });
    });
    if (window.matchMedia && window.matchMedia('(any-pointer: coarse)').matches) show(true);
    else document.body.dataset.touch = 'off';
    window.addEventListener('resize', keepCursorInViewSoon);
    if (window.visualViewport) {
      window.visualViewport.addEventListener('resize', keepCursorInViewSoon);
      window.visualViewport.addEventListener('scroll', keepCursorInViewSoon);
    }
    new MutationObserver(keepCursorInViewSoon).observe(document.getElementById('cursor'),
                                                       { attributeFilter: ['style', 'hidden'] });
  },
};

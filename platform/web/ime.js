// Letters from input methods on the desk. An input method (a compose key, a
// dead key on some systems, an accent menu, dictation, an IME) gives text
// only to an element that takes text, never to the picture's canvas, so the
// picture's keyboard focus is a hidden text box over it, as in the terminals
// of the web: the canvas hands the focus on to it. Keys that come as key
// events are keys.js's, as ever, and it holds back their default, so no text
// follows them. Text with no key event of its own comes here: committed by a
// composition (its end), or put in at once (beforeinput "insertText"). It is
// typed through the same table of plain letters as a paste or a phone's text
// box (letters.js), and the box is emptied again.
//
// Nothing is typed twice whatever the browser's order: the keys of a
// composition (keydown 229, isComposing) are left alone by keys.js, and the
// composition's text is taken only from its end, never from the input events
// around it (Chromium ends with compositionend, Firefox sends one more input
// after it).
import { input } from './input.js';
import { letters } from './letters.js';
import { Event_Kind } from './page_protocol.js';
import { running } from './run_state.js';

let box = null, composing = false;

// Committed text typed as keys: more than one key is one paste's, so the
// beeps its keys cause sound as one.
function type(text) {
  if (!text || !running()) return;
  const refused = [];
  const keys = letters.keysOf(text, refused);
  const paste = keys.length + refused.length > 1 ? input.newPaste() : 0;
  for (const key of keys) input.post(Event_Kind.key, key[0], key[1], paste);
  if (refused.length) letters.refuse(refused, paste);
}

function empty() {
  if (box.value) box.value = '';
}

// The box at the picture's cursor while a composition shows in it, so the
// input method's window opens by the field being typed into.
function placeAtCursor() {
  const cursor = document.getElementById('cursor');
  box.style.left = cursor.hidden ? '' : cursor.style.left;
  box.style.top = cursor.hidden ? '' : cursor.style.top;
}

function onBeforeInput(e) {
  // A composition's own changes show in the box until it ends.
  if (e.isComposing || /Composition/.test(e.inputType)) return;
  e.preventDefault();
  if (e.inputType === 'insertText' || e.inputType === 'insertReplacementText') {
    type(e.data !== null ? e.data : e.dataTransfer ? e.dataTransfer.getData('text/plain') : '');
  } else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
    type('\n');
  }
  // Anything else (a deletion, undo) has nothing in the box to act on.
}

export const ime = {
  // The element that has the picture's keys.
  box: () => box,
  setUp(screen) {
    box = document.getElementById('screen-keys');
    box.value = '';
    screen.addEventListener('focus', () => box.focus({ preventScroll: true }));
    box.addEventListener('beforeinput', onBeforeInput);
    box.addEventListener('compositionstart', () => {
      composing = true;
      placeAtCursor();
      box.classList.add('composing');
    });
    box.addEventListener('compositionend', (e) => {
      composing = false;
      box.classList.remove('composing');
      type(e.data);
      empty();
    });
    // What a browser put in the box without a beforeinput it let cancel,
    // and Firefox's input after a composition's end: never the program's
    // text (that came from the composition's end or its beforeinput).
    box.addEventListener('input', () => {
      if (!composing) empty();
    });
    box.addEventListener('blur', () => {
      composing = false;
      box.classList.remove('composing');
      empty();
    });
  },
};

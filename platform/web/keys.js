// The keyboard: browser keys as PC keys (a character, or 0 and a scan code),
// and pasted text typed as keys. Keys the PC has no use for (Ctrl-C, F5,
// F12 and the like) stay the browser's. The keys are the program's while the
// focus is on the picture, on nothing or on the touch text box; on one of the
// page's controls they are the browser's (Tab, Enter, Space act there).
// Ctrl+M, which no PC key comes from, moves the focus from the picture to the
// page's controls and back: the program takes Tab, so that is the way out.
var appgenPage = appgenPage || {};
(function (page) {
  'use strict';
  // Extended keys: scan codes plain, with Shift, with Ctrl, with Alt. F5
  // (which the program does not use) stays the browser's reload.
  const Extended = {
    ArrowUp: [72, 72, 141, 152], ArrowDown: [80, 80, 145, 160],
    ArrowLeft: [75, 75, 115, 155], ArrowRight: [77, 77, 116, 157],
    Home: [71, 71, 119, 151], End: [79, 79, 117, 159],
    PageUp: [73, 73, 132, 153], PageDown: [81, 81, 118, 161],
    Insert: [82, 82, 146, 162], Delete: [83, 83, 147, 163],
    F1: [59, 84, 94, 104], F2: [60, 85, 95, 105], F3: [61, 86, 96, 106],
    F4: [62, 87, 97, 107], F6: [64, 89, 99, 109],
    F7: [65, 90, 100, 110], F8: [66, 91, 101, 111], F9: [67, 92, 102, 112],
    F10: [68, 93, 103, 113],
  };
  // Alt with a key: the scan code of the key's place on a PC keyboard.
  const Alt_Rows = [['qwertyuiop[]', 16], ["asdfghjkl;'`", 30], ['\\zxcvbnm,./', 43]];
  const Code_Chars = {
    BracketLeft: '[', BracketRight: ']', Semicolon: ';', Quote: "'", Backquote: '`',
    Backslash: '\\', Comma: ',', Period: '.', Slash: '/', Minus: '-', Equal: '=',
  };
  function altScan(code) {
    let ch = Code_Chars[code];
    if (/^Key[A-Z]$/.test(code)) ch = code[3].toLowerCase();
    if (/^Digit[0-9]$/.test(code)) ch = code[5];
    if (ch === undefined) return 0;
    for (const [row, start] of Alt_Rows) {
      const i = row.indexOf(ch);
      if (i >= 0) return start + i;
    }
    if (ch >= '1' && ch <= '9') return 120 + ch.charCodeAt(0) - 49;
    return { '0': 129, '-': 130, '=': 131 }[ch] || 0;
  }

  // The PC key [character, scan] for a keydown, or null when the PC has none.
  function pcKey(e) {
    const mod = e.altKey && !e.ctrlKey ? 3 : e.ctrlKey && !e.altKey ? 2 : e.shiftKey ? 1 : 0;
    const ext = Extended[e.key];
    if (ext) return ext[mod] ? [0, ext[mod]] : null;
    switch (e.key) {
      case 'Tab': return mod === 0 ? [9, 0] : [0, [0, 15, 148, 165][mod]];
      case 'Enter': return mod === 2 ? [10, 0] : mod === 3 ? [0, 28] : [13, 0];
      case 'Escape': return mod === 3 ? [0, 1] : [27, 0];
      case 'Backspace': return mod === 2 ? [127, 0] : mod === 3 ? [0, 14] : [8, 0];
    }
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
           target === document.documentElement || target === screen || target.id === 'touch-input';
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
    page.speaker.unlock();
    if (!page.running()) return;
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
    for (const k of typed) page.input.post(0, k[0], k[1]);
  }

  // A character beyond ASCII typed (a letter with marks, a curly quote):
  // the keys of its plain letters, or none, refused with a beep and a note,
  // when it has none. Null for what is no character typed.
  function lettersOf(e) {
    if ((e.ctrlKey || e.altKey) && e.ctrlKey !== e.altKey) return null;  // AltGr is both
    if (e.metaKey || Array.from(e.key).length !== 1 || e.key.codePointAt(0) < 128) return null;
    const refused = [];
    const keys = page.letters.keysOf(e.key, refused);
    if (refused.length) page.letters.refuse(refused, 0);
    return keys;
  }

  // Pasted text is typed as keys: line breaks are Enter, tabs spaces, other
  // controls left out, letters with marks their plain letters; characters
  // with no plain form are left out, with one beep and a note for the paste.
  // However long, it waits in the page's queue for room in the keyboard buffer.
  // Its keys are marked as one paste's: the beeps they cause sound as one.
  function onPaste(e) {
    if (!page.running() || !forProgram(e.target)) return;
    const text = (e.clipboardData || window.clipboardData).getData('text');
    e.preventDefault();
    const paste = page.input.newPaste();
    const refused = [];
    for (const key of page.letters.keysOf(text, refused)) page.input.post(0, key[0], key[1], paste);
    if (refused.length) page.letters.refuse(refused, paste);
  }

  page.keys = {
    pcKey: pcKey,
    setUp(screenElement) {
      screen = screenElement;
      window.addEventListener('keydown', onKeyDown, true);
      document.addEventListener('paste', onPaste);
    },
  };
})(appgenPage);

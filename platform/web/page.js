// The page around the web edition: the screen canvas, keyboard, mouse,
// paste, the speaker, and the application file kept in the browser and
// offered for download when the program ends. The WebAssembly side calls
// Module.appgen (see web_host.cpp and web_main.cpp).
(function () {
  'use strict';
  const Storage_Key = 'appgen.xx-halv.app';
  const File_Path = '/xx-halv.app';
  const Width = 720, Height = 400;

  // --- Keys: browser key → PC character or scan code --------------------------
  // Extended keys: scan codes plain, with Shift, with Ctrl, with Alt.
  const Extended = {
    ArrowUp: [72, 72, 141, 152], ArrowDown: [80, 80, 145, 160],
    ArrowLeft: [75, 75, 115, 155], ArrowRight: [77, 77, 116, 157],
    Home: [71, 71, 119, 151], End: [79, 79, 117, 159],
    PageUp: [73, 73, 132, 153], PageDown: [81, 81, 118, 161],
    Insert: [82, 82, 146, 162], Delete: [83, 83, 147, 163],
    F1: [59, 84, 94, 104], F2: [60, 85, 95, 105], F3: [61, 86, 96, 106],
    F4: [62, 87, 97, 107], F5: [63, 88, 98, 108], F6: [64, 89, 99, 109],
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

  // The PC key [character, scan] for a keydown, or null when the PC has none
  // (the browser keeps such keys: Ctrl+C, F5, F12 and the like).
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

  // --- Input queue --------------------------------------------------------------
  const events = [];
  let wake = null;
  // When the program started and when it first waited for input (tests
  // read these: the intro's length in real time).
  const timing = { start: null, firstInputWait: null };
  function post(kind, a, b) {
    events.push([kind, a, b]);
    if (wake) { const w = wake; wake = null; w(); }
  }
  const postKey = (ch, scan) => post(0, ch, scan);

  // --- Speaker ------------------------------------------------------------------
  let audio = null, oscillator = null, toneHz = 0;
  function unlockAudio() {
    if (!audio && (window.AudioContext || window.webkitAudioContext)) {
      try {
        audio = new (window.AudioContext || window.webkitAudioContext)();
      } catch (e) {
        audio = null;
      }
    }
    if (audio && audio.state === 'suspended') audio.resume();
  }
  function tone(hz) {
    toneHz = hz;
    if (!audio) return;
    if (oscillator) { oscillator.stop(); oscillator.disconnect(); oscillator = null; }
    if (!hz) return;
    const gain = audio.createGain();
    gain.gain.value = 0.08;
    gain.connect(audio.destination);
    oscillator = audio.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = hz;
    oscillator.connect(gain);
    oscillator.start();
  }

  // --- The page -----------------------------------------------------------------
  let screen, context, image, textBox, lastText = '';
  let restartResolve = null;

  function fitScreen() {
    // Crisp: a whole number of device pixels per VGA pixel.
    const ratio = window.devicePixelRatio || 1;
    // Room: the window less the line under the picture and the controls.
    const roomWidth = document.documentElement.clientWidth;
    const roomHeight = Math.max(window.innerHeight - 72, 0);
    const scale = Math.max(1, Math.floor(Math.min(roomWidth * ratio / Width,
                                                  roomHeight * ratio / Height)));
    screen.style.width = (Width * scale / ratio) + 'px';
    screen.style.height = (Height * scale / ratio) + 'px';
    const view = document.getElementById('file-view');
    view.style.width = (Width * scale / ratio) + 'px';
    view.style.height = (view.height * scale / ratio) + 'px';
  }

  function show(pixels, text) {
    image.data.set(HEAPU8.subarray(pixels, pixels + Width * Height * 4));
    context.putImageData(image, 0, 0);
    if (text !== null && text !== lastText) {
      lastText = text;
      textBox.textContent = text;
    }
  }

  // --- Mouse: a relative direction device in text cells ---------------------------
  let pointerCell = null, lockedX = 0, lockedY = 0;
  function cellOf(e) {
    const r = screen.getBoundingClientRect();
    return [Math.floor((e.clientX - r.left) / r.width * 80),
            Math.floor((e.clientY - r.top) / r.height * 25)];
  }
  function onMouseMove(e) {
    if (document.body.dataset.state !== 'running') return;
    if (document.pointerLockElement === screen) {
      // Locked: the moves themselves, a cell's worth (9×16 VGA pixels) at a time.
      const r = screen.getBoundingClientRect();
      lockedX += e.movementX * Width / r.width;
      lockedY += e.movementY * Height / r.height;
      const dx = Math.trunc(lockedX / 9), dy = Math.trunc(lockedY / 16);
      lockedX -= dx * 9;
      lockedY -= dy * 16;
      if (dx || dy) post(1, dx, dy);
      return;
    }
    const cell = cellOf(e);
    if (pointerCell && (cell[0] !== pointerCell[0] || cell[1] !== pointerCell[1]))
      post(1, cell[0] - pointerCell[0], cell[1] - pointerCell[1]);
    pointerCell = cell;
  }
  const buttonsDown = [false, false];
  function onButton(e, down) {
    const which = e.button === 0 ? 0 : e.button === 2 ? 1 : -1;
    if (which < 0) return;
    if (down && e.target !== screen) return;
    if (down) { unlockAudio(); screen.focus(); e.preventDefault(); }
    if (buttonsDown[which] === down || document.body.dataset.state !== 'running') return;
    buttonsDown[which] = down;
    post(2, which, down ? 1 : 0);
  }

  function onKeyDown(e) {
    unlockAudio();
    if (document.body.dataset.state !== 'running') return;
    if (e.target && e.target !== screen && e.target !== document.body &&
        (e.target.tagName === 'BUTTON' || e.target.tagName === 'A') &&
        (e.key === 'Enter' || e.key === ' '))
      return;  // the page's own buttons
    const key = pcKey(e);
    if (!key) return;
    e.preventDefault();
    e.stopPropagation();
    postKey(key[0], key[1]);
  }

  function onPaste(e) {
    if (document.body.dataset.state !== 'running') return;
    const text = (e.clipboardData || window.clipboardData).getData('text');
    e.preventDefault();
    // Typed as keys: line breaks are Enter, other controls and characters
    // the PC keyboard cannot type are left out.
    let afterCr = false;
    for (const ch of text) {
      const c = ch.codePointAt(0);
      if (c === 13 || (c === 10 && !afterCr)) postKey(13, 0);
      else if (c >= 32 && c < 127) postKey(c, 0);
      afterCr = c === 13;
    }
  }

  // --- The application file --------------------------------------------------------
  function loadStoredFile() {
    try {
      const stored = window.localStorage.getItem(Storage_Key);
      if (stored === null) return;
      const bytes = new Uint8Array(stored.length);
      for (let i = 0; i < stored.length; ++i) bytes[i] = stored.charCodeAt(i) & 0xFF;
      FS.writeFile(File_Path, bytes);
    } catch (e) {
      console.warn('appgen: the stored application could not be read', e);
    }
  }
  function readFile() {
    try {
      return FS.analyzePath(File_Path).exists ? FS.readFile(File_Path) : null;
    } catch (e) {
      return null;
    }
  }
  function storeFile(bytes) {
    try {
      let text = '';
      for (let i = 0; i < bytes.length; i += 8192)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      window.localStorage.setItem(Storage_Key, text);
    } catch (e) {
      console.warn('appgen: the application could not be kept in the browser', e);
    }
  }

  // The file's ANSI (cursor moves, erase, CR LF) laid out on 80-column rows.
  function ansiCells(bytes) {
    const rows = [];
    let x = 0, y = 0, attr = 0x07;
    const row = (n) => {
      while (rows.length <= n) {
        const r = new Uint8Array(160);
        for (let i = 0; i < 160; i += 2) { r[i] = 32; r[i + 1] = 0x07; }
        rows.push(r);
      }
      return rows[n];
    };
    for (let i = 0; i < bytes.length; ++i) {
      const b = bytes[i];
      if (b === 0x1B && bytes[i + 1] === 0x5B) {
        let j = i + 2, params = '';
        while (j < bytes.length && bytes[j] >= 0x30 && bytes[j] <= 0x3F) params += String.fromCharCode(bytes[j++]);
        const final = String.fromCharCode(bytes[j] || 0);
        const n = parseInt(params, 10) || 1;
        switch (final) {
          case 'A': y = Math.max(0, y - n); break;
          case 'B': y += n; break;
          case 'C': x = Math.min(79, x + n); break;
          case 'D': x = Math.max(0, x - n); break;
          case 'H': case 'f': {
            const p = params.split(';');
            y = Math.max(0, (parseInt(p[0], 10) || 1) - 1);
            x = Math.min(79, Math.max(0, (parseInt(p[1], 10) || 1) - 1));
            break;
          }
          case 'J': if (params === '2') { rows.length = 0; x = y = 0; } break;
          case 'm':
            for (const p of params.split(';').map((v) => parseInt(v, 10) || 0)) {
              if (p === 0) attr = 0x07;
              else if (p === 1) attr |= 0x08;
              else if (p === 5) attr |= 0x80;
              else if (p >= 30 && p <= 37) attr = (attr & 0xF8) | [0, 4, 2, 6, 1, 5, 3, 7][p - 30];
              else if (p >= 40 && p <= 47) attr = (attr & 0x8F) | ([0, 4, 2, 6, 1, 5, 3, 7][p - 40] << 4);
            }
            break;
        }
        i = j;
        continue;
      }
      if (b === 13) { x = 0; continue; }
      if (b === 10) { ++y; continue; }
      if (x >= 80) { x = 0; ++y; }
      const r = row(y);
      r[x * 2] = b;
      r[x * 2 + 1] = attr;
      ++x;
    }
    while (rows.length && rows[rows.length - 1].every((v, k) => (k % 2 ? v === 0x07 : v === 32)))
      rows.pop();
    return rows;
  }
  function showFile(bytes) {
    const view = document.getElementById('file-view');
    const rows = ansiCells(bytes);
    if (!rows.length) { view.hidden = true; return; }
    const cells = _malloc(rows.length * 160);
    const pixels = _malloc(rows.length * 16 * Width * 4);
    rows.forEach((r, k) => HEAPU8.set(r, cells + k * 160));
    _appgen_web_draw_cells(cells, rows.length, pixels);
    view.width = Width;
    view.height = rows.length * 16;
    const picture = new ImageData(new Uint8ClampedArray(HEAPU8.subarray(pixels, pixels + Width * view.height * 4)), Width, view.height);
    view.getContext('2d').putImageData(picture, 0, 0);
    _free(cells);
    _free(pixels);
    view.hidden = false;
    fitScreen();
  }

  function ended(exitCode, errorLine, errorReason) {
    tone(0);
    if (document.pointerLockElement) document.exitPointerLock();
    document.getElementById('error-line').textContent = errorLine;
    document.getElementById('error-reason').textContent = errorReason ? 'appgen: ' + errorReason : '';
    const link = document.getElementById('download');
    const bytes = readFile();
    if (link.href) URL.revokeObjectURL(link.href);
    if (bytes && bytes.length) {
      storeFile(bytes);
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      link.hidden = false;
      showFile(bytes);
    } else {
      // No application (an empty file is what a run that was left before
      // any form leaves where there was none).
      try { window.localStorage.removeItem(Storage_Key); } catch (e) { /* storage refused */ }
      link.removeAttribute('href');
      link.hidden = true;
      document.getElementById('file-view').hidden = true;
    }
    document.body.dataset.exitStatus = String(exitCode);
    document.body.dataset.state = 'ended';
    document.getElementById('restart').focus();
  }

  function restart() {
    if (document.body.dataset.state !== 'ended' || !restartResolve) return;
    document.getElementById('error-line').textContent = '';
    document.getElementById('error-reason').textContent = '';
    delete document.body.dataset.exitStatus;
    document.body.dataset.state = 'running';
    events.length = 0;
    timing.start = performance.now();
    timing.firstInputWait = null;
    screen.focus();
    const go = restartResolve;
    restartResolve = null;
    go();
  }

  Module.appgen = {
    takeEvent: () => events.shift(),
    waitEvent: () => {
      if (timing.firstInputWait === null) timing.firstInputWait = performance.now();
      return new Promise((resolve) => { wake = resolve; });
    },
    timing: timing,
    // Whether the program waits for input with none queued (the moment a
    // person would see it ready for the next click).
    idle: () => wake !== null && events.length === 0,
    show: show,
    tone: tone,
    ended: ended,
    waitRestart: () => new Promise((resolve) => { restartResolve = resolve; }),
    pcKey: pcKey,
  };

  // The cursor and blinking characters blink by the display's frames.
  Module.onRuntimeInitialized = () => setInterval(() => _appgen_web_tick(), 1000 / 70);

  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    loadStoredFile();
    timing.start = performance.now();
  });

  function setUp() {
    screen = document.getElementById('screen');
    context = screen.getContext('2d', { alpha: false });
    context.imageSmoothingEnabled = false;
    image = context.createImageData(Width, Height);
    textBox = document.getElementById('screen-text');
    window.addEventListener('resize', fitScreen);
    fitScreen();
    window.addEventListener('keydown', onKeyDown, true);
    document.addEventListener('paste', onPaste);
    window.addEventListener('mousemove', onMouseMove);
    window.addEventListener('mousedown', (e) => onButton(e, true));
    window.addEventListener('mouseup', (e) => onButton(e, false));
    screen.addEventListener('contextmenu', (e) => e.preventDefault());
    document.getElementById('capture-mouse').addEventListener('click', () => {
      if (screen.requestPointerLock) screen.requestPointerLock();
      screen.focus();
    });
    document.getElementById('restart').addEventListener('click', restart);
    screen.focus();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUp);
  else setUp();
})();

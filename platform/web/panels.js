// The start card, shown before the program first runs, and the ending
// panel: the application ready to download, where to send it (or, served
// with a receiver, Send to the group: send.js), the file as the VGA shows
// it, and Start again; after Esc at the menu, that no role was chosen and
// the earlier application, unchanged, if there is one.
import { speaker } from './display.js';
import { pointer } from './pointer.js';
import { program } from './program.js';
import { send } from './send.js';

const Width = 720;
let downloadUrl = null;

// The file's ANSI (cursor moves, erase, colours, CR LF) laid out on rows
// of 80 (character, attribute) cells.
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
  const Colour = [0, 4, 2, 6, 1, 5, 3, 7];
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
            else if (p >= 30 && p <= 37) attr = (attr & 0xF8) | Colour[p - 30];
            else if (p >= 40 && p <= 47) attr = (attr & 0x8F) | (Colour[p - 40] << 4);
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

// Bytes laid out and drawn into Canvas as the VGA shows them; the rows drawn.
function drawFile(canvas, bytes) {
  const rows = ansiCells(bytes);
  if (!rows.length) return 0;
  const pixels = program.drawCells(rows, Width);
  canvas.width = Width;
  canvas.height = rows.length * 16;
  canvas.getContext('2d').putImageData(new ImageData(pixels, Width, canvas.height), 0, 0);
  return rows.length;
}

function showFile(bytes) {
  const view = document.getElementById('file-view');
  const shown = bytes !== null && drawFile(view, bytes) > 0;
  view.hidden = !shown;
  document.getElementById('file-box').hidden = !shown;
}

// Focus moves to the page only when it has it already: in a frame of
// another site's page, the page takes the keyboard only when clicked.
function focusIfOurs(element, options) {
  if (document.hasFocus() || window.top === window) element.focus(options);
}

export const panels = {
  drawFile: drawFile,
  showStartCard() {
    document.body.dataset.state = 'start';
    // The card opens at its top, its title in view, however tall (a high
    // zoom): Start has the focus below.
    focusIfOurs(document.getElementById('start'), { preventScroll: true });
    document.getElementById('start-card').scrollTop = 0;
    window.scrollTo(0, 0);
  },
  // Ending: { exitCode, errorLine, errorReason, fileUntouched (the run
  // left the file as it found it: no role was chosen) }; Bytes: the
  // file, or null.
  showEnding(ending, bytes) {
    speaker.tone(0);
    pointer.release();
    const has = bytes !== null && bytes.length > 0;
    const left = ending.exitCode === 0 && ending.fileUntouched === true;
    document.getElementById('ending-title').textContent =
        ending.exitCode !== 0 ? 'The program stopped with an error'
        : left ? 'You left before choosing a role'
        : has ? 'Your application is ready' : 'The program has ended';
    const note = document.getElementById('ending-note');
    note.hidden = !left;
    note.textContent = !left ? ''
        : has ? 'Your earlier application, xx-halv.app, is unchanged and still kept in this ' +
                'browser: download it here, or Start again to fill in a new one.'
              : 'No application was written. Start again to fill one in.';
    document.getElementById('ending-send').hidden = !has || left;
    document.getElementById('error-line').textContent = ending.errorLine;
    document.getElementById('error-reason').textContent =
        ending.errorReason ? 'appgen: ' + ending.errorReason : '';
    const link = document.getElementById('download');
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = has ? URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }))
                      : null;
    if (downloadUrl) link.href = downloadUrl;
    else link.removeAttribute('href');
    link.hidden = !has;
    showFile(has ? bytes : null);
    document.body.dataset.exitStatus = String(ending.exitCode);
    document.body.dataset.state = 'ended';
    // Where the page is served with a receiver, Send comes first.
    send.show(ending, bytes, ending.exitCode === 0 && has && !left);
    focusIfOurs(send.first() || document.getElementById(has ? 'download' : 'restart'));
  },
  hideEnding() {
    send.show(null, null, false);
    document.getElementById('error-line').textContent = '';
    document.getElementById('error-reason').textContent = '';
    delete document.body.dataset.exitStatus;
  },
};

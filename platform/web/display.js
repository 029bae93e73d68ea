// The picture and the speaker: the VGA's 720×400 canvas as large as the
// window lets it be (it grows with the browser's zoom), sharp-edged at any
// size, and at whole device pixels when that costs little of its size or the
// applicant asks for it ("Whole pixels"), drawn a band of rows at a time as
// the host hands them over; the hardware cursor laid
// over it, blinking by a CSS animation (the compositor's, so a blinking
// cursor costs the page nothing); the screen's words kept for screen readers
// (and the whole screen's characters beside them, data-screen, for the
// tests); the timer of blinking cells, set only while there are some; a
// square-wave tone.
import { program } from './program.js';
import { storage } from './storage.js';

const Width = 720, Height = 400, Row_Height = 16;
let screen = null, context = null, image = null, textBox = null, lastText = '';
let blinkTimer = null, cursorBox = null, wholePixels = false, wholeButton = null;
// Whether the touch layer is shown (touch.js, which fits the picture too).
let touchShown = () => false;
const Whole_Pixels_Key = 'appgen.whole-pixels';
// A whole size is taken when it is at least this share of the fitting one.
const Whole_Share = 0.9;
// In a short window (a high zoom) the picture takes the window's height,
// and the controls under it are scrolled to, rather than shrink it below
// this share of that.
const Shrink_Share = 0.8;

// The cursor at Column, Row (1-based; 0 hides it), scan lines First to
// Last of the cell, in Rgba (bytes R, G, B, A from the low one).
function cursor(column, row, first, last, rgba) {
  if (!column) {
    cursorBox.hidden = true;
    return;
  }
  const style = cursorBox.style;
  style.left = ((column - 1) * 9 / Width * 100) + '%';
  style.top = (((row - 1) * Row_Height + first) / Height * 100) + '%';
  style.width = (9 / Width * 100) + '%';
  style.height = ((last - first + 1) / Height * 100) + '%';
  style.background = `rgb(${rgba & 255}, ${(rgba >>> 8) & 255}, ${(rgba >>> 16) & 255})`;
  // Moved, it shows at once and blinks from there, as a terminal's does.
  cursorBox.hidden = false;
  style.animation = 'none';
  void cursorBox.offsetWidth;
  style.animation = '';
}

// The picture's width in CSS pixels: the window's width on a touch screen
// (the page scrolls); elsewhere as large as fits above the controls (and
// under the storage's note, when shown), and then by whole device pixels
// where that keeps Whole_Share of the size. By whole device pixels always
// by choice, once there is room for one; otherwise by fractions, still
// sharp: the canvas is drawn pixelated (page.html), its width whole device
// pixels.
function fit() {
  const ratio = window.devicePixelRatio || 1;
  const roomWidth = document.documentElement.clientWidth;
  const touch = touchShown();
  let width = roomWidth;
  if (!touch) {
    const note = document.getElementById('storage-note');
    const controls = document.getElementById('controls');
    const above = note.hidden ? 0 : note.offsetHeight + 6;
    const tallest = (room) => Math.min(roomWidth, Math.max(room, 0) * Width / Height);
    const alone = tallest(window.innerHeight - above);
    width = tallest(window.innerHeight - above - controls.offsetHeight);
    if (width < alone * Shrink_Share) width = alone;
  }
  const fits = width * ratio / Width;  // device pixels to a VGA pixel
  const whole = Math.floor(fits);
  const scale = whole >= 1 && (wholePixels || (!touch && whole >= fits * Whole_Share)) ? whole : fits;
  const stage = document.getElementById('stage');
  stage.style.width = Math.floor(Width * scale) / ratio + 'px';
  stage.style.height = Math.round(Height * scale) / ratio + 'px';
}

function setWholePixels(on) {
  wholePixels = on;
  wholeButton.setAttribute('aria-pressed', on ? 'true' : 'false');
  fit();
}

function show(pixels, firstRow, rowCount, text, reading) {
  if (rowCount > 0) {
    const from = firstRow * Row_Height * Width * 4, length = rowCount * Row_Height * Width * 4;
    image.data.set(program.bytes(pixels + from, length), from);
    context.putImageData(image, 0, 0, 0, firstRow * Row_Height, Width, rowCount * Row_Height);
  }
  if (text !== null && text !== lastText) {
    lastText = text;
    textBox.dataset.screen = text;
    textBox.textContent = reading;
  }
}

function scheduleBlink(ms) {
  if (blinkTimer !== null) clearTimeout(blinkTimer);
  blinkTimer = null;
  if (ms < 0) return;
  blinkTimer = setTimeout(() => {
    blinkTimer = null;
    program.tick();
  }, Math.ceil(ms) + 1);
}

// --- The speaker ------------------------------------------------------------
// One oscillator, started once: a tone is its frequency and loudness (the
// program may switch the speaker thousands of times a second).
let audio = null, oscillator = null, gain = null;
const speaker = {
  // Browsers let a page sound only after a gesture of the user's.
  unlock() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!audio && Context) {
      try {
        audio = new Context();
      } catch (e) {
        audio = null;
      }
    }
    if (audio && audio.state === 'suspended') audio.resume();
  },
  tone(hz) {
    if (!audio) return;
    if (!oscillator) {
      if (!hz) return;
      gain = audio.createGain();
      gain.connect(audio.destination);
      oscillator = audio.createOscillator();
      oscillator.type = 'square';
      oscillator.connect(gain);
      oscillator.start();
    }
    gain.gain.value = hz ? 0.08 : 0;
    if (hz) oscillator.frequency.value = hz;
  },
};

export { speaker };
export const display = {
  show: show,
  cursor: cursor,
  scheduleBlink: scheduleBlink,
  fit: fit,
  screen: () => screen,
  // TouchLayerShown: whether the touch layer is shown.
  setUp(touchLayerShown) {
    touchShown = touchLayerShown;
    screen = document.getElementById('screen');
    context = screen.getContext('2d', { alpha: false });
    context.imageSmoothingEnabled = false;
    image = context.createImageData(Width, Height);
    textBox = document.getElementById('screen-text');
    cursorBox = document.getElementById('cursor');
    wholeButton = document.getElementById('whole-pixels');
    wholeButton.addEventListener('click', () => {
      setWholePixels(!wholePixels);
      storage.write(Whole_Pixels_Key, wholePixels ? '1' : null);
    });
    setWholePixels(storage.read(Whole_Pixels_Key) === '1');
    window.addEventListener('resize', fit);
    // The controls' line changes height as the page's state and the
    // buttons' words change, and the window's width as a scroll bar
    // comes and goes.
    // (Fitted at the next frame: a change made while the observer tells
    // of one would be a loop to the browser.)
    if (window.ResizeObserver) {
      let pending = false;
      const observer = new ResizeObserver(() => {
        if (pending) return;
        pending = true;
        requestAnimationFrame(() => {
          pending = false;
          fit();
        });
      });
      observer.observe(document.getElementById('controls'));
      observer.observe(document.documentElement);
    }
    return screen;
  },
};

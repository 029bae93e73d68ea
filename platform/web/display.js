// The picture and the speaker: the VGA's 720×400 canvas scaled by whole
// device pixels to fit the window (by fractions on a phone), drawn a band
// of rows at a time as the host hands them over; the hardware cursor laid
// over it, blinking by a CSS animation (the compositor's, so a blinking
// cursor costs the page nothing); the screen's words kept for screen readers
// (and the whole screen's characters beside them, data-screen, for the
// tests); the timer of blinking cells, set only while there are some; a
// square-wave tone.
var appgenPage = appgenPage || {};
(function (page) {
  'use strict';
  const Width = 720, Height = 400, Row_Height = 16;
  let screen = null, context = null, image = null, textBox = null, lastText = '';
  let blinkTimer = null, cursorBox = null;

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

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const roomWidth = document.documentElement.clientWidth;
    let width;
    if (page.touch && page.touch.shown()) {
      // A phone or tablet: the whole width, by fractions of device pixels
      // (whole ones leave a phone's picture a third of its width); the page
      // scrolls where the picture is taller than the window.
      width = roomWidth;
    } else {
      // Room: the window less the line of controls under the picture (and
      // the storage's note above it, when shown). Whole device pixels,
      // crisp, where they fit; fractions in a smaller window.
      const note = document.getElementById('storage-note');
      const roomHeight = Math.max(window.innerHeight - 40 - (note.hidden ? 0 : note.offsetHeight + 6), 0);
      const fits = Math.min(roomWidth * ratio / Width, roomHeight * ratio / Height);
      width = Width * (fits >= 1 ? Math.floor(fits) : fits) / ratio;
    }
    const stage = document.getElementById('stage');
    stage.style.width = width + 'px';
    stage.style.height = (width * Height / Width) + 'px';
  }

  function show(pixels, firstRow, rowCount, text, reading) {
    if (rowCount > 0) {
      const from = firstRow * Row_Height * Width * 4, length = rowCount * Row_Height * Width * 4;
      image.data.set(HEAPU8.subarray(pixels + from, pixels + from + length), from);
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
      _appgen_web_tick();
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

  page.speaker = speaker;
  page.display = {
    show: show,
    cursor: cursor,
    scheduleBlink: scheduleBlink,
    fit: fit,
    screen: () => screen,
    setUp() {
      screen = document.getElementById('screen');
      context = screen.getContext('2d', { alpha: false });
      context.imageSmoothingEnabled = false;
      image = context.createImageData(Width, Height);
      textBox = document.getElementById('screen-text');
      cursorBox = document.getElementById('cursor');
      window.addEventListener('resize', fit);
      fit();
      return screen;
    },
  };
})(appgenPage);

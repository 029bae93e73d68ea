// The web edition's canvas read cell by cell through the VGA font's glyph
// table, against the terminal's picture of the same frame (the fixtures'
// menu: a code point, foreground and background per cell).
'use strict';

// The pixels of the canvas Id (RGBA, row by row), with its size.
async function canvasImage(page, id) {
  const [width, height, base64] = await page.evaluate((id) => {
    const c = document.getElementById(id);
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 32768) s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));
    return [c.width, c.height, btoa(s)];
  }, id);
  return { width, height, pixels: Buffer.from(base64, 'base64') };
}

async function canvasPixels(page) {
  return (await canvasImage(page, 'screen')).pixels;
}

// Each cell's 9×16 bitmap for every code: the font's 8 columns, the ninth a
// copy of the eighth for C0h-DFh.
function glyphBitmaps(fx) {
  const bitmaps = [];
  for (let code = 0; code < 256; ++code) {
    let bits = '';
    for (let y = 0; y < 16; ++y) {
      const row = fx.font[code * 16 + y];
      for (let x = 0; x < 8; ++x) bits += (row >> (7 - x)) & 1;
      bits += code >= 0xC0 && code <= 0xDF ? row & 1 : 0;
    }
    bitmaps.push(bits);
  }
  return bitmaps;
}

function compareMenuWithTerminal(pixels, fx) {
  const byBitmap = new Map();
  glyphBitmaps(fx).forEach((bits, code) => {
    if (!byBitmap.has(bits)) byBitmap.set(bits, []);
    byBitmap.get(bits).push(fx.code_points[code]);
  });
  const blank = '0'.repeat(144);
  const rgb = (p, i) => `rgb:${p[i]},${p[i + 1]},${p[i + 2]}`;
  const problems = [];
  for (let row = 0; row < 25; ++row) {
    for (let column = 0; column < 80; ++column) {
      const [ch, fg, bg] = fx.menu[row * 80 + column];
      // The cell's colours: the background is the colour of its first pixel
      // that the expected background names, else of its top-left pixel.
      const colours = [];
      for (let y = 0; y < 16; ++y)
        for (let x = 0; x < 9; ++x) {
          const c = rgb(pixels, ((row * 16 + y) * 720 + column * 9 + x) * 4);
          if (!colours.includes(c)) colours.push(c);
        }
      const where = `row ${row + 1} column ${column + 1}`;
      if (colours.length > 2) { problems.push(`${where}: ${colours.length} colours`); continue; }
      // One colour is a blank in the background or a full block in the
      // foreground; of two, the background is the one the terminal names
      // (else the wrong colour is reported).
      const shownBg = colours.length === 1 ? (colours[0] === bg ? bg : null)
                                           : colours.includes(bg) ? bg : colours[0];
      const shownFg = colours.find((c) => c !== shownBg);
      let bits = '';
      for (let y = 0; y < 16; ++y)
        for (let x = 0; x < 9; ++x)
          bits += rgb(pixels, ((row * 16 + y) * 720 + column * 9 + x) * 4) === shownBg ? 0 : 1;
      const glyphs = bits === blank ? [0x20, 0xA0] : byBitmap.get(bits) || [];
      if (!glyphs.includes(ch))
        problems.push(`${where}: shows ${glyphs.map((g) => String.fromCodePoint(g)).join('/') || 'no glyph'}` +
                      `, the terminal ${String.fromCodePoint(ch)}`);
      if (shownBg !== null && shownBg !== bg) problems.push(`${where}: background ${shownBg}, the terminal ${bg}`);
      if (bits !== blank && shownFg !== fg) problems.push(`${where}: foreground ${shownFg}, the terminal ${fg}`);
    }
  }
  return problems;
}

module.exports = { canvasImage, canvasPixels, compareMenuWithTerminal };

// The seam between the page and the program in its WebAssembly: the one
// module that touches emscripten's Module. The other modules ask this one
// for what they need of the program (its plain letters, its reader of
// application files, its drawing of cells, its file, a blink's redraw), and
// page.js answers the program's calls (Module.appgen, which the C++ side's
// EM_JS functions call: see web_host.cpp and web_main.cpp) through answer().
//
// Only the Module's documented members are used: the functions and runtime
// methods the link exports (web.cmake), wasmBinary and preRun. The build
// checks that the emitted loader still takes them (tools/page_html.js).

// The program's file system, where the application file lives.
const fs = () => Module.FS;

// Bytes copied into the program's memory for the length of Use(at, length).
function withBytes(bytes, use) {
  const at = Module._malloc(Math.max(bytes.length, 1));
  Module.HEAPU8.set(bytes, at);
  try {
    return use(at, bytes.length);
  } finally {
    Module._free(at);
  }
}

// The WebAssembly is in the page, as base64 in a data block that the page's
// builder filled (tools/page_html.js): handed to the loader so that it
// neither fetches a file nor a data: URL, which a site's
// Content-Security-Policy would refuse.
function loadBinary() {
  const block = document.getElementById('appgen-wasm');
  if (!block || Module.wasmBinary) return;
  const text = atob(block.textContent.trim());
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  Module.wasmBinary = bytes;
  block.remove();  // the text is not needed twice in memory
}
loadBinary();

export const program = {
  // The calls the program makes into the page: Answers is Module.appgen's
  // object (the tests wrap its members).
  answer(answers) {
    Module.appgen = answers;
  },
  // Before the program's main: the page puts its stored file in place.
  beforeRun(f) {
    Module.preRun = Module.preRun || [];
    Module.preRun.push(f);
  },

  // The blink timer's turn: the host redraws the blinking cells.
  tick: () => Module._appgen_web_tick(),
  // "Skip intro": the program's clock runs ahead to the menu.
  skipIntro: () => Module._appgen_web_skip_intro(),
  // The program's picture, Length bytes at At as the host handed them over.
  bytes: (at, length) => Module.HEAPU8.subarray(at, at + length),

  // The plain letters (a string) of character code C, or null when it has
  // none or the program is not loaded yet.
  plainLetters(c) {
    if (typeof Module._appgen_web_plain_letters !== 'function') return null;
    const text = Module._appgen_web_plain_letters(c);
    return text ? Module.UTF8ToString(text) : null;
  },
  // The reader's verdict on an application file's Bytes, as lines (see
  // open_application.cpp), and the largest file it takes.
  readApplication: (bytes) =>
    withBytes(bytes, (at, size) => Module.UTF8ToString(Module._appgen_web_read_application(at, size))),
  maxApplicationSize: () => Module._appgen_web_max_application_size(),
  // A file's name (UTF-8 bytes) as the program's messages show it.
  visibleName: (bytes) =>
    withBytes(bytes, (at, size) => Module.UTF8ToString(Module._appgen_web_visible_name(at, size))),
  // Rows (each 80 [character, attribute] pairs, 160 bytes) drawn in the
  // power-on colours: Width·16·rows RGBA pixels, a copy.
  drawCells(rows, width) {
    const length = rows.length * 16 * width * 4;
    const pixels = Module._malloc(length);
    try {
      return withBytes(new Uint8Array(rows.length * 160), (cells) => {
        rows.forEach((r, k) => Module.HEAPU8.set(r, cells + k * 160));
        Module._appgen_web_draw_cells(cells, rows.length, pixels);
        return new Uint8ClampedArray(Module.HEAPU8.subarray(pixels, pixels + length));
      });
    } finally {
      Module._free(pixels);
    }
  },

  // The program's file at Path: its bytes, or null when there is none.
  // (Not a file, a directory in its place: thrown.)
  readFile: (path) => (fs().analyzePath(path).exists ? fs().readFile(path) : null),
  // Bytes as the file at Path, or with null no file there.
  writeFile(path, bytes) {
    if (bytes === null) {
      if (fs().analyzePath(path).exists) fs().unlink(path);
    } else {
      fs().writeFile(path, bytes);
    }
  },
  // The file's time (ms) and size; thrown when there is none.
  fileStamp(path) {
    const s = fs().stat(path);
    return { time: s.mtime.getTime(), size: s.size };
  },
};

// Makes the web edition's one self-contained page: page.html with the
// program's loader (appgen.js, the page's script run first inside it) in
// place of its {{{ SCRIPT }}}, and the WebAssembly beside it as base64 in a
// data block, which program.js hands to the loader as Module.wasmBinary (so
// nothing is fetched: the page works from disk and under a policy that
// allows no connection).
//
//   node page_html.js --page page.html --loader appgen.js --wasm appgen.wasm
//                     --uses NAME,... --output appgen.html
//
// Uses: the Module members the page's script takes. A loader that no longer
// offers one (a newer emscripten that renamed it) fails the build here,
// naming it, rather than making a page that does not start.
'use strict';
const fs = require('fs');

const Slot = '{{{ SCRIPT }}}';

function options(argv) {
  const known = ['--page', '--loader', '--wasm', '--uses', '--output'];
  const o = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!known.includes(argv[i]) || i + 1 >= argv.length) return null;
    o[argv[i].slice(2)] = argv[i + 1];
  }
  return known.every((k) => o[k.slice(2)] !== undefined) ? o : null;
}

// Whether Loader offers Module member Name (set or read by its name, as a
// loader does for its documented members).
const offers = (loader, name) =>
  [`Module["${name}"]`, `Module['${name}']`, `Module.${name}`].some((s) => loader.includes(s));

function main(argv) {
  const o = options(argv);
  if (!o) {
    console.error('usage: page_html.js --page page.html --loader appgen.js --wasm appgen.wasm ' +
                  '--uses NAME,... --output appgen.html');
    return 2;
  }
  const page = fs.readFileSync(o.page, 'utf8');
  const loader = fs.readFileSync(o.loader, 'utf8');
  const wasm = fs.readFileSync(o.wasm);
  if (page.split(Slot).length !== 2) {
    console.error(`page_html.js: ${o.page} must hold ${Slot} once`);
    return 1;
  }
  const missing = o.uses.split(',').filter((name) => name && !offers(loader, name));
  if (missing.length) {
    console.error(`page_html.js: emscripten's loader (${o.loader}) does not offer ` +
                  `Module.${missing.join(', Module.')}, which the page's script uses ` +
                  '(platform/web/program.js): this emscripten is not one the page is made for');
    return 1;
  }
  if (loader.includes('</script')) {
    console.error(`page_html.js: ${o.loader} holds "</script", which would end its element`);
    return 1;
  }
  const script = '<script type="application/octet-stream" id="appgen-wasm">\n' +
                 wasm.toString('base64') + '\n</script>\n<script>\n' + loader + '\n</script>';
  fs.writeFileSync(o.output, page.split(Slot).join(script));
  return 0;
}

process.exit(main(process.argv.slice(2)));

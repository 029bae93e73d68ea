// Fails when the page's modules import each other in a loop: reads the
// import graph from esbuild's metafile and names the first loop it finds.
//
//   node module_loops.js META.json
'use strict';
const fs = require('fs');
const path = require('path');

// The first loop in Imports (module -> modules it imports), as the list of
// modules around it with the first one again at its end; null when none.
function findLoop(imports) {
  const state = new Map();  // undefined: unseen, 1: on the path, 2: done
  const trail = [];
  function visit(name) {
    state.set(name, 1);
    trail.push(name);
    for (const next of imports[name] || []) {
      if (state.get(next) === 1) return trail.slice(trail.indexOf(next)).concat([next]);
      if (state.get(next) === undefined) {
        const loop = visit(next);
        if (loop) return loop;
      }
    }
    trail.pop();
    state.set(name, 2);
    return null;
  }
  for (const name of Object.keys(imports).sort()) {
    if (state.get(name) !== undefined) continue;
    const loop = visit(name);
    if (loop) return loop;
  }
  return null;
}

function main(argv) {
  if (argv.length !== 1) {
    console.error('usage: module_loops.js META.json');
    return 2;
  }
  let meta;
  try {
    meta = JSON.parse(fs.readFileSync(argv[0], 'utf8'));
  } catch (e) {
    console.error(`module_loops.js: cannot read ${argv[0]}: ${e.message}`);
    return 2;
  }
  const imports = {};
  for (const [name, input] of Object.entries(meta.inputs || {}))
    imports[path.basename(name)] = (input.imports || []).map((i) => path.basename(i.path));
  const loop = findLoop(imports);
  if (loop) {
    console.error(`module_loops.js: the page's modules import each other in a loop: ${loop.join(' -> ')}`);
    return 1;
  }
  return 0;
}

if (require.main === module) process.exit(main(process.argv.slice(2)));
module.exports = { findLoop };

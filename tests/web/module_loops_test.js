// The build's check of the page's import graph (platform/web/tools/
// module_loops.js) on small graphs in esbuild's metafile form: a graph with
// no loop passes, and a loop of any length fails the build, naming its
// modules in order.
'use strict';
const assert = require('assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const Check = path.join(__dirname, '..', '..', 'platform', 'web', 'tools', 'module_loops.js');

// Imports: module -> modules it imports, as esbuild's metafile has them.
function run(imports) {
  const inputs = {};
  for (const [name, list] of Object.entries(imports))
    inputs[`generated/web/${name}`] = { imports: list.map((p) => ({ path: `generated/web/${p}` })) };
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'appgen-loops-'));
  const meta = path.join(dir, 'meta.json');
  fs.writeFileSync(meta, JSON.stringify({ inputs }));
  try {
    execFileSync(process.execPath, [Check, meta], { stdio: 'pipe' });
    return { status: 0, said: '' };
  } catch (e) {
    return { status: e.status, said: e.stderr.toString() };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const cases = [
  { name: 'a tree with a shared leaf', loop: null,
    imports: { 'page.js': ['a.js', 'b.js'], 'a.js': ['c.js'], 'b.js': ['c.js'], 'c.js': [] } },
  { name: 'a module importing itself', loop: 'a.js -> a.js',
    imports: { 'page.js': ['a.js'], 'a.js': ['a.js'] } },
  { name: 'three modules round', loop: 'a.js -> b.js -> c.js -> a.js',
    imports: { 'page.js': ['a.js'], 'a.js': ['b.js'], 'b.js': ['c.js'], 'c.js': ['a.js'] } },
];
for (const c of cases) {
  const result = run(c.imports);
  if (c.loop === null) {
    assert.strictEqual(result.status, 0, `${c.name}: ${result.said}`);
  } else {
    assert.strictEqual(result.status, 1, c.name);
    assert.ok(result.said.includes(c.loop), `${c.name}: said ${result.said}`);
  }
  console.log(`ok: ${c.name}`);
}

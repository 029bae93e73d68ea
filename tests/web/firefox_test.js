// Browser tests of the web edition in Debian's firefox-esr, headless, driven
// over WebDriver BiDi: the scenarios of web_test.js that tell most about a
// browser of its own. At the menu, the intro passed by Skip intro, the canvas
// is read cell by cell against the terminal's picture and every key of the
// key table gives its PC key; then
// the musician's whole application by keyboard, its download byte for byte;
// the other role reloaded in a field and after a saved form, the run going on
// each time where it was; the application sent from the page served with a
// receiver (send_test.js), its receipt kept; these two in a Firefox that
// reduces motion. No Firefox process outlives the test.
//
// usage: node firefox_test.js --page appgen.html --fixtures appgen_web_fixtures --work DIR
//        [--only TEXT (the scenarios whose names have it)] [--scenario ID (one, by its id)]
//        node firefox_test.js --list   (each scenario's id, one a line; nothing runs)
'use strict';
const assert = require('assert');
const { canvasPixels, compareMenuWithTerminal } = require('./canvas_check.js');
const { launchFirefox } = require('./firefox.js');
const { fx, args, listing, scenarioId, scenario, start, waitForMenu, expectKeyTable, keyboardRun, reloadRun,
        waitForText, saveFormsToEnding, resize, download, Step_Timeout } = require('./web_test.js');
const { sentRun } = require('./send_test.js');

const role = (name) => fx.roles.find((r) => r.name === name);
const begin = (page) => start(page).then(() => waitForMenu(page));
// Start, and the intro passed by Skip intro as soon as it shows.
async function skipToMenu(page) {
  await start(page);
  await page.waitForFunction(() => !document.getElementById('skip-intro').hidden, null, { timeout: Step_Timeout });
  await page.click('#skip-intro');
  await waitForMenu(page);
}

// Each [name, body(page), options]: with reducedMotion 'reduce' the Firefox
// it runs in reduces motion (firefox.js), as web_test.js's pages do; the
// first keeps the motion, its intro passed by Skip intro and its forms faded.
const Reduced = { reducedMotion: 'reduce' };
const Scenarios = [
  ['the menu: the canvas as on the terminal, the key table; musician by keyboard', async (page) => {
    await skipToMenu(page);
    const problems = compareMenuWithTerminal(await canvasPixels(page), fx);
    assert.deepStrictEqual(problems.slice(0, 20), [], `${problems.length} cells differ from the terminal's`);
    await expectKeyTable(page);
    await keyboardRun(page, role('musician'));
  }, { reducedMotion: 'no-preference' }],
  ['other by keyboard, reloaded in a field and after a saved form',
   (page) => begin(page).then(() => reloadRun(page, role('other'))), Reduced],
  ['sent to the group: Send first, the receipt shown and kept after a reload',
   (page) => sentRun(page, { start, waitForMenu, waitForText, saveFormsToEnding, resize, download, Step_Timeout,
                             pagePath: args.page, work: args.work }), Reduced],
];

async function main() {
  if (listing) {
    for (const [name] of Scenarios) console.log(scenarioId(name));
    return;
  }
  const chosen = Scenarios.filter(([name]) => (!args.scenario || scenarioId(name) === args.scenario) &&
                                              (!args.only || name.includes(args.only)));
  if (chosen.length === 0) {
    console.log(`no scenario has the id ${args.scenario} (node firefox_test.js --list)`);
    process.exit(1);
  }
  // One page at a time (a tab in the background has its timers slowed), each
  // in a Firefox of its own, launched with the scenario's motion.
  const results = [];
  for (const [name, body, options] of chosen) {
    const firefox = await launchFirefox(process.env.APPGEN_FIREFOX || '/usr/bin/firefox-esr',
                                        { reducedMotion: options.reducedMotion === 'reduce' });
    try {
      console.log(`in ${firefox.version}`);
      results.push(await scenario(firefox, name, body, options));
    } finally {
      await firefox.close();
    }
  }
  const passed = results.filter(Boolean).length;
  console.log(`${passed} passed, ${results.length - passed} failed`);
  process.exit(passed === results.length ? 0 : 1);
}

main().catch((e) => {
  console.log(e.stack || String(e));
  process.exit(1);
});

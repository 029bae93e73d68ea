// The page around the web edition: when the program runs (the start card's
// Start, a stored run to resume, Start again), and the seam the WebAssembly
// side calls, Module.appgen (see web_host.cpp and web_main.cpp). The page's
// concerns each have a file of their own: letters.js, keys.js (with its table,
// pc_keys.js, written at build time), ime.js, pointer.js, storage.js, tabs.js,
// journal.js, restore.js, display.js, beeps.js, panels.js, send.js,
// open_file.js, touch.js, intro.js, live.js and lens.js; this one comes last.
var appgenPage = appgenPage || {};
(function (page) {
  'use strict';
  // When the program started and when it first waited for input (the tests
  // read these: the intro's length in real time).
  const timing = { start: null, firstInputWait: null, resumed: null };
  let startResolve = null, firstStart = true, setUpDone = false, pendingStart = null;

  page.running = () => document.body.dataset.state === 'running';

  function run() {
    page.panels.hideEnding();
    page.live.reset();
    page.lens.clear();
    document.body.dataset.state = 'running';
    page.input.clear();
    page.beeps.reset();
    page.letters.reset();
    page.intro.start();
    timing.start = performance.now();
    timing.firstInputWait = null;
    const go = startResolve;
    startResolve = null;
    go();
  }

  // A new run, by the applicant's gesture (Start, Start again), unless
  // another tab has the run.
  function startNew() {
    if (!startResolve) return;
    if (page.tabs.heldElsewhere()) {
      page.tabs.showNotice();
      return;
    }
    page.tabs.take(false);
    page.speaker.unlock();
    page.journal.begin();
    run();
    page.intro.live();
    page.touch.focus();
  }

  // A stored run that cannot be restored: said, with the files it leaves
  // and a fresh start. Start: the file that run began with (see restore.js).
  function notRestored(problem, start) {
    const files = page.journal.giveUp(start);
    page.live.reset();
    page.restore.showNotice(problem, files.earlier, files.unfinished);
  }

  // At page load and at "Continue here" while the program waits to start: a
  // finished run's ending, an unfinished run resumed (or, held by another
  // tab, the notice), a stored run that cannot be restored, or the start
  // card.
  function decide() {
    const stored = page.journal.stored();
    if (stored && stored.problem) {
      notRestored(stored.problem, stored.start);
    } else if (stored && stored.journal.ended) {
      page.panels.showEnding(stored.journal.ended, page.journal.readFile());
    } else if (stored) {
      page.tabs.hold().then((held) => {
        const now = held ? page.journal.stored() : null;
        if (!held) {
          page.tabs.showNotice();
        } else if (now && now.journal && !now.journal.ended) {
          page.journal.resume(now.journal);
          run();
          if (document.hasFocus() || window.top === window) page.touch.focus();
        } else {
          page.tabs.letGo();  // changed while the holder was asked
          decide();
        }
      });
    } else {
      page.panels.showStartCard();
    }
  }

  // "Continue here": the run taken over as the storage has it. A page whose
  // program is in the middle of its own, older run loads again to resume.
  function continueHere() {
    if (startResolve) {
      page.tabs.take(false);
      decide();
    } else {
      page.tabs.take(true);
      window.location.reload();
    }
  }

  page.replayEnded = () => {
    timing.resumed = performance.now();
    page.intro.live();
  };

  Module.appgen = {
    waitStart: () => new Promise((resolve) => {
      startResolve = resolve;
      if (!firstStart) return;
      firstStart = false;
      if (setUpDone) decide();
      else pendingStart = decide;
    }),
    // FileUntouched: the run left the application file as it found it (see
    // web_main.cpp).
    ended(exitCode, errorLine, errorReason, fileUntouched) {
      const ending = { exitCode: exitCode, errorLine: errorLine, errorReason: errorReason,
                       fileUntouched: fileUntouched };
      page.tabs.letGo();
      page.letters.reset();
      page.intro.over();
      // Behind the notice (another tab has the run) the notice stays.
      if (document.body.dataset.state === 'other-tab') return;
      const failure = page.journal.failure(ending);
      if (failure) {
        notRestored(failure, page.journal.started());
        return;
      }
      page.journal.end(ending);
      page.live.reset();
      page.lens.clear();
      page.panels.showEnding(ending, page.journal.readFile());
      page.live.announce(document.getElementById('ending-title').textContent);
    },
    replaying: (call, clock, waiting) => page.journal.replaying(call, clock, waiting),
    takeEvent: (call, clock, keyRoom) => {
      const e = page.journal.takeEvent(call, clock, keyRoom);
      if (e && e.kind === 0) page.beeps.keyGiven(e.paste);
      return e;
    },
    beforeYield: (call, clock) => page.journal.beforeYield(call, clock),
    waitEvent: () => {
      if (timing.firstInputWait === null) timing.firstInputWait = performance.now();
      page.touch.waiting();
      return page.input.wait();
    },
    show: (pixels, firstRow, rowCount, text, reading) =>
      page.display.show(pixels, firstRow, rowCount, text, reading),
    settled: (title, place, focus, content, lens) => {
      page.live.settled(title, place, focus, content);
      page.lens.show(place, focus, lens);
    },
    cursor: (column, row, first, last, rgba) => page.display.cursor(column, row, first, last, rgba),
    scheduleBlink: (ms) => page.display.scheduleBlink(ms),
    tone: (hz, waiting) => page.beeps.tone(hz, waiting),
    sleep: (ms) => page.intro.sleep(ms),
    reducedMotion: () => page.intro.reducedMotion(),
    introOver: () => page.intro.over(),
    // For the tests: the timing above, whether the program waits for input
    // with none queued (ready for the next click), the key table.
    timing: timing,
    idle: () => page.input.waiting() && page.input.pending() === 0,
    pcKey: (e) => page.keys.pcKey(e),
  };

  // The WebAssembly is in the page: compiled from there, not fetched from
  // its data: URL (which a site's Content-Security-Policy would refuse).
  if (typeof tryParseAsDataURI === 'function' && !Module.instantiateWasm) {
    Module.instantiateWasm = (imports, receive) => {
      WebAssembly.instantiate(tryParseAsDataURI(wasmBinaryFile), imports)
        .then((result) => receive(result.instance, result.module),
              (error) => console.error('appgen: the program could not be started', error));
      return {};
    };
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => page.journal.loadFile());

  function setUp() {
    const screen = page.display.setUp();
    page.storage.setUp();
    page.tabs.setUp();
    page.live.setUp();
    page.letters.setUp();
    page.intro.setUp();
    page.lens.setUp();
    page.keys.setUp(screen);
    page.ime.setUp(screen);
    page.pointer.setUp(screen);
    page.touch.setUp(screen);
    page.openFile.setUp();
    page.send.setUp();
    document.getElementById('start').addEventListener('click', startNew);
    document.getElementById('restart').addEventListener('click', startNew);
    document.getElementById('start-afresh').addEventListener('click', startNew);
    document.getElementById('continue-here').addEventListener('click', continueHere);
    // Where the program's clock is, for a reload in the middle of the intro;
    // then the run let go for the next tab (or this one reloaded).
    window.addEventListener('pagehide', () => {
      page.journal.leave();
      page.tabs.leave();
    });
    window.addEventListener('pageshow', (e) => {
      if (e.persisted) page.tabs.back();
    });
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') page.journal.leave();
    });
    setUpDone = true;
    if (pendingStart) pendingStart();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUp);
  else setUp();
})(appgenPage);

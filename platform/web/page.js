// The page around the web edition, and the module the page's script starts
// from: when the program runs (the start card's Start, a stored run to
// resume, Start again), and the answers to the program's calls, handed to
// the seam (program.js, the one module that touches the WebAssembly). The
// page's concerns each have a module of their own, which import what they
// use; where a lower one has to tell a higher one something (the picture's
// room changed, another tab took the run, a replay ended), this module
// gives it the function to call at setUp.
import { beeps } from './beeps.js';
import { display, speaker } from './display.js';
import { ime } from './ime.js';
import { intro } from './intro.js';
import { input } from './input.js';
import { journal } from './journal.js';
import { keys } from './keys.js';
import { lens } from './lens.js';
import { letters } from './letters.js';
import { live } from './live.js';
import { openFile } from './open_file.js';
import { panels } from './panels.js';
import { pcKeys } from './pc_keys.js';
import { program } from './program.js';
import { Event_Kind } from './page_protocol.js';
import { pointer } from './pointer.js';
import { restore } from './restore.js';
import { send } from './send.js';
import { storage } from './storage.js';
import { tabs } from './tabs.js';
import { touch } from './touch.js';

// When the program started and when it first waited for input (the tests
// read these: the intro's length in real time).
const timing = { start: null, firstInputWait: null, resumed: null };
let startResolve = null, firstStart = true, setUpDone = false, pendingStart = null;

function run() {
  panels.hideEnding();
  live.reset();
  lens.clear();
  document.body.dataset.state = 'running';
  input.clear();
  beeps.reset();
  letters.reset();
  intro.start();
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
  if (tabs.heldElsewhere()) {
    tabs.showNotice();
    return;
  }
  tabs.take(false);
  speaker.unlock();
  journal.begin();
  run();
  intro.live();
  touch.focus();
}

// A stored run that cannot be restored: said, with the files it leaves
// and a fresh start. Start: the file that run began with (see restore.js).
function notRestored(problem, start) {
  const files = journal.giveUp(start);
  live.reset();
  restore.showNotice(problem, files.earlier, files.unfinished);
}

// At page load and at "Continue here" while the program waits to start: a
// finished run's ending, an unfinished run resumed (or, held by another
// tab, the notice), a stored run that cannot be restored, or the start
// card.
function decide() {
  const stored = journal.stored();
  if (stored && stored.problem) {
    notRestored(stored.problem, stored.start);
  } else if (stored && stored.journal.ended) {
    panels.showEnding(stored.journal.ended, journal.readFile());
  } else if (stored) {
    tabs.hold().then((held) => {
      const now = held ? journal.stored() : null;
      if (!held) {
        tabs.showNotice();
      } else if (now && now.journal && !now.journal.ended) {
        journal.resume(now.journal);
        run();
        if (document.hasFocus() || window.top === window) touch.focus();
      } else {
        tabs.letGo();  // changed while the holder was asked
        decide();
      }
    });
  } else {
    panels.showStartCard();
  }
}

// "Continue here": the run taken over as the storage has it. A page whose
// program is in the middle of its own, older run loads again to resume.
function continueHere() {
  if (startResolve) {
    tabs.take(false);
    decide();
  } else {
    tabs.take(true);
    window.location.reload();
  }
}

journal.setUp(() => {
  timing.resumed = performance.now();
  intro.live();
});

program.answer({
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
    tabs.letGo();
    letters.reset();
    intro.over();
    // Behind the notice (another tab has the run) the notice stays.
    if (document.body.dataset.state === 'other-tab') return;
    const failure = journal.failure(ending);
    if (failure) {
      notRestored(failure, journal.started());
      return;
    }
    journal.end(ending);
    live.reset();
    lens.clear();
    panels.showEnding(ending, journal.readFile());
    live.announce(document.getElementById('ending-title').textContent);
  },
  replaying: (call, clock, waiting) => journal.replaying(call, clock, waiting),
  takeEvent: (call, clock, keyRoom) => {
    const e = journal.takeEvent(call, clock, keyRoom);
    if (e && e.kind === Event_Kind.key) beeps.keyGiven(e.paste);
    return e;
  },
  beforeYield: (call, clock) => journal.beforeYield(call, clock),
  waitEvent: () => {
    if (timing.firstInputWait === null) timing.firstInputWait = performance.now();
    touch.waiting();
    return input.wait();
  },
  show: (pixels, firstRow, rowCount, text, reading) =>
    display.show(pixels, firstRow, rowCount, text, reading),
  settled: (title, place, focus, content, shape) => {
    live.settled(title, place, focus, content);
    lens.show(place, focus, shape);
  },
  cursor: (column, row, first, last, rgba) => display.cursor(column, row, first, last, rgba),
  scheduleBlink: (ms) => display.scheduleBlink(ms),
  tone: (hz, waiting) => beeps.tone(hz, waiting),
  sleep: (ms) => intro.sleep(ms),
  reducedMotion: () => intro.reducedMotion(),
  introOver: () => intro.over(),
  // For the tests: the timing above, whether the program waits for input
  // with none queued (ready for the next click), the key table.
  timing: timing,
  idle: () => input.waiting() && input.pending() === 0,
  pcKey: (e) => keys.pcKey(e),
});

program.beforeRun(() => journal.loadFile());

function setUp() {
  const screen = display.setUp(() => touch.shown());
  storage.setUp(() => display.fit());
  tabs.setUp(() => journal.stop());
  live.setUp();
  letters.setUp();
  intro.setUp();
  lens.setUp();
  keys.setUp(screen);
  ime.setUp(screen);
  pointer.setUp(screen);
  touch.setUp(screen);
  openFile.setUp();
  send.setUp();
  document.getElementById('start').addEventListener('click', startNew);
  document.getElementById('restart').addEventListener('click', startNew);
  document.getElementById('start-afresh').addEventListener('click', startNew);
  document.getElementById('continue-here').addEventListener('click', continueHere);
  // Where the program's clock is, for a reload in the middle of the intro;
  // then the run let go for the next tab (or this one reloaded).
  window.addEventListener('pagehide', () => {
    journal.leave();
    tabs.leave();
  });
  window.addEventListener('pageshow', (e) => {
    if (e.persisted) tabs.back();
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') journal.leave();
  });
  setUpDone = true;
  if (pendingStart) pendingStart();
}
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUp);
else setUp();

// For the tests, as the page's global appgenPage (see web.cmake): the
// speaker, the sender and the key table.
export { speaker, send, pcKeys };

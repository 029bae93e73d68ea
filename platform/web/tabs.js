// One tab drives the run. The page's tabs in one browser share its storage,
// and a run typed into two of them would have whichever tab stored last
// overwrite the other's answers. So the tab that runs the program holds the
// run: a record in the storage with the tab's id, a generation that only
// grows and whether the tab is still open. Another tab that would run it
// (resume it at load, Start, Start again) shows a notice instead, with
// "Continue here", which takes the run over as the storage has it; the tab
// that held it learns so from the storage event and stops (no input, no
// more writes) behind the same notice.
//
// A tab that is closed or reloaded lets the run go as it leaves. One that
// crashed cannot: a tab that finds the run held asks the holder, and takes
// the run when no answer comes. Only the holder writes, and no write comes
// from an older generation than the stored record's, so a tab that slept
// through a take-over (frozen in the background) finds out at its next write.
import { speaker } from './display.js';
import { live } from './live.js';
import { pointer } from './pointer.js';
import { storage } from './storage.js';

const Holder_Key = 'appgen.tab';
const Ask_Key = 'appgen.tab.ask';
const Answer_Key = 'appgen.tab.answer';
// The holder's answer comes within milliseconds; a crashed holder's never.
const Answer_Ms = 1000;

const newId = () => Math.random().toString(36).slice(2, 10) + Date.now().toString(36);
const me = newId();
let generation = 0;    // of this tab's hold, or the latest one it has seen
let holding = false;
let stale = false;     // the run in this page is older than the stored one
let asking = null;     // { n, done(answered) } while waiting for an answer
let open = false, openWhenLeft = false;
let stopRun = () => {};  // the page's: this tab's run stops being kept

function record() {
  try {
    const r = JSON.parse(storage.read(Holder_Key));
    if (r && typeof r.id === 'string' && typeof r.generation === 'number') return r;
  } catch (e) { /* none, or not ours */ }
  return null;
}
function put(opening) {
  open = opening;
  storage.write(Holder_Key, JSON.stringify({ id: me, generation: generation, open: open }));
}
// Taken since this tab looked: a later generation, or (holding) the same
// one taken at the same moment by a tab whose id sorts after this one's.
const newer = (r) => r.generation > generation ||
                     (holding && r.generation === generation && r.id > me);
// Another tab holds the run, or has held it since: this tab's view of it
// is out of date.
const overtakes = (r) => r !== null && r.id !== me && (newer(r) || (!holding && r.open));

function take(pageRunIsOld) {
  const r = record();
  generation = Math.max(generation, r ? r.generation : 0) + 1;
  holding = true;
  stale = pageRunIsOld;
  put(true);
}

function showNotice() {
  if (document.body.dataset.state === 'other-tab') return;
  stopRun();
  speaker.tone(0);
  pointer.release();
  live.reset();
  document.body.dataset.state = 'other-tab';
  const button = document.getElementById('continue-here');
  if (document.hasFocus() || window.top === window) button.focus();
  live.announce(document.getElementById('other-tab-title').textContent);
}

// Another tab holds the run now. Still loading, the page decides later.
function overtaken() {
  holding = false;
  if (asking) asking.done(true);
  else if (document.body.dataset.state !== 'loading') showNotice();
}

function onStorage(e) {
  if (e.storageArea && e.storageArea !== window.localStorage) return;
  if (e.key === Ask_Key) {
    if (holding && !stale && e.newValue) storage.write(Answer_Key, e.newValue);
  } else if (e.key === Answer_Key) {
    if (asking && e.newValue === asking.n) asking.done(true);
  } else if (e.key === Holder_Key || e.key === null) {
    if (overtakes(record())) overtaken();
  }
}

export const tabs = {
  // At load, with a run to resume: resolves to true when this tab has
  // taken it (no other tab held it, or its holder did not answer), false
  // when another tab holds it.
  hold() {
    const r = record();
    if (r === null || r.id === me || !r.open) {
      take(false);
      return Promise.resolve(true);
    }
    return new Promise((resolve) => {
      const n = newId();
      const timer = setTimeout(() => asking.done(false), Answer_Ms);
      asking = {
        n: n,
        done(answered) {
          clearTimeout(timer);
          asking = null;
          if (!answered) take(false);
          resolve(!answered);
        },
      };
      storage.write(Ask_Key, n);
    });
  },
  // The run taken (Start, Continue here). PageRunIsOld: the program is in
  // the middle of a run this page had before, which is written no more.
  take: take,
  // Whether another tab holds the run or has had it since this one looked
  // (while this page was asleep, say): Start then shows the notice.
  heldElsewhere: () => overtakes(record()),
  // Whether this tab may write the run to the storage now.
  writes() {
    if (!holding || stale) return false;
    const r = record();
    if (overtakes(r)) {
      overtaken();
      return false;
    }
    // Gone (the storage cleared) or taken at the same moment by a tab
    // that gave way: written back.
    if (r === null || r.id !== me || r.generation !== generation) put(true);
    return true;
  },
  showNotice: showNotice,
  // The run let go at its end: Start in another tab then takes a new one
  // without the notice.
  letGo() {
    if (holding && !overtakes(record())) put(false);
  },
  // Leaving the page (closed, reloaded, gone to another page): the run let
  // go for the next tab. Back from the browser's page cache, it is taken
  // again, unless another tab has had it meanwhile.
  leave() {
    openWhenLeft = open;
    tabs.letGo();
  },
  back() {
    if (overtakes(record())) overtaken();
    else if (holding && openWhenLeft) put(true);
  },
  // WhenStopped: what stops this tab keeping its run (another has it).
  setUp(whenStopped) {
    stopRun = whenStopped;
    const r = record();
    generation = r ? r.generation : 0;
    window.addEventListener('storage', onStorage);
    // A tab frozen in the background may have missed the storage event.
    const check = () => {
      if (document.visibilityState === 'visible' && overtakes(record())) overtaken();
    };
    document.addEventListener('visibilitychange', check);
    document.addEventListener('resume', check);
  },
};

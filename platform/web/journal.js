// Nothing lost: the application file and the run's input journal, kept in
// the browser's storage as they change.
//
// The run is a pure function of its input events, the host call each came
// in and the program's clock then (see web_host.h), so the journal holds
// exactly those, with the file as it was when the run began. After a reload
// the host replays the journal at full speed and goes on live where it
// ends: the same screen, answers and field. A journal that cannot be
// replayed to its end is never gone on from silently: the run ends and the
// page says so (restore.js). The file is stored whenever the program has
// written to it, before the page gets its turn again.
import { input } from './input.js';
import { Replay_Answer } from './page_protocol.js';
import { program } from './program.js';
import { restore } from './restore.js';
import { storage } from './storage.js';
import { tabs } from './tabs.js';

const File_Key = 'appgen.xx-halv.app';
const Journal_Key = 'appgen.journal';
const Journal_Version = 1;
const File_Path = '/xx-halv.app';
const Fields = 5;  // an event in the journal: call, clock, kind, a, b
// The answers to the host's question whether a call is replayed.
const Live = Replay_Answer.live, Replaying = Replay_Answer.goesOn, Failed = Replay_Answer.failed;

// --- Storage --------------------------------------------------------------
// Only the tab that holds the run writes it (see tabs.js).
function store(key, value) {
  if (tabs.writes()) storage.write(key, value);
}
function fetch(key) {
  try {
    return window.localStorage.getItem(key);
  } catch (e) {
    return null;
  }
}
// Bytes as a string of one character per byte, and back.
function bytesText(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return text;
}
function textBytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xFF;
  return bytes;
}

function readFile() {
  try {
    return program.readFile(File_Path);
  } catch (e) {
    return null;  // not a file (a directory in its place)
  }
}
function writeFile(text) {
  try {
    program.writeFile(File_Path, text === null ? null : textBytes(text));
  } catch (e) {
    console.warn('appgen: the stored application could not be read', e);
  }
}
// What changes when the program writes to the file.
function fileStamp() {
  try {
    const s = program.fileStamp(File_Path);
    return s.time + ':' + s.size;
  } catch (e) {
    return '';
  }
}
let storedStamp = '';  // null: the file is to be stored whatever it is
function storeFileIfChanged() {
  const stamp = fileStamp();
  if (stamp === storedStamp) return;
  storedStamp = stamp;
  const bytes = readFile();
  store(File_Key, bytes && bytes.length ? bytesText(bytes) : null);
}

// --- The journal ------------------------------------------------------------
let journal = null;
let replay = false, replayed = 0, pendingAfterReplay = [];
let replayEnded = () => {};  // the page's: the run goes on live
let unsaved = false, clockNow = 0, stopped = false;
let failure = '';  // why the journal being replayed cannot be, once it cannot

// Leaving, the input not yet taken (the rest of a long paste) is kept too,
// during a replay after what the stored run had not taken yet.
function save(leaving) {
  if (!journal || stopped) return;
  journal.reached = Math.max(journal.reached, clockNow);
  journal.pending = !leaving || journal.ended ? []
                    : replay ? pendingAfterReplay.concat(input.untaken()) : input.untaken();
  store(Journal_Key, JSON.stringify(journal));
  unsaved = false;
}
function stored() {
  const text = fetch(Journal_Key);
  return text === null ? null : restore.check(text);
}
function fail(why) {
  if (!failure) console.warn('appgen: the stored run could not be replayed: ' + why);
  failure = failure || why;
}

// --- Replay and live input -----------------------------------------------
function replayStep(call, clock, waiting) {
  if (failure) return Failed;
  const left = replayed * Fields < journal.events.length;
  if (waiting && left) {
    // The program waits where the journal has input for a later call: it
    // took another way than the run that was kept.
    fail(`the program waited for input at call ${call}; event ${replayed + 1} is for call ` +
         journal.events[replayed * Fields]);
    return Failed;
  }
  if (waiting || (!left && clock >= journal.reached)) {
    replay = false;
    clockNow = clock;
    for (const e of pendingAfterReplay) input.post(e[0], e[1], e[2], e[3]);
    pendingAfterReplay = [];
    replayEnded();
    return Live;
  }
  return Replaying;
}
function takeReplayed(call, clock) {
  const events = journal.events, i = replayed * Fields;
  if (failure || i >= events.length || events[i] > call) return null;
  if (events[i] < call) {
    fail(`event ${replayed + 1} is for call ${events[i]}, which the program passed without it`);
    return null;
  }
  // Input comes at its call's time or later (an input wait's).
  if (events[i + 1] < clock) {
    fail(`event ${replayed + 1} has the clock ${events[i + 1]}, before its call's ${clock}`);
    return null;
  }
  ++replayed;
  return { clock: events[i + 1], kind: events[i + 2], a: events[i + 3], b: events[i + 4],
           paste: 0 };
}
function takeLive(call, clock, keyRoom) {
  const e = input.take(keyRoom);
  if (!e) return null;
  journal.events.push(call, clock, e[0], e[1], e[2]);
  unsaved = true;
  return { clock: clock, kind: e[0], a: e[1], b: e[2], paste: e[3] || 0 };
}

// Leaving the page asks first while the run has had input and has not ended.
let guarded = false;
function askBeforeLeaving(e) {
  e.preventDefault();
  e.returnValue = '';
}
function guard() {
  const want = journal !== null && !stopped && !journal.ended && journal.events.length > 0;
  if (want === guarded) return;
  guarded = want;
  if (want) window.addEventListener('beforeunload', askBeforeLeaving);
  else window.removeEventListener('beforeunload', askBeforeLeaving);
}

// (Exported as journal: journal here is the run's record.)
const runJournal = {
  // ReplayEnded: what the page does when a replay comes to its end.
  setUp(whenReplayEnded) {
    replayEnded = whenReplayEnded;
  },
  // At page load, before the program runs: the stored file in place.
  loadFile() {
    writeFile(fetch(File_Key));
    storedStamp = fileStamp();
  },
  readFile: readFile,
  // The stored run: null, { journal } (a finished one, with its ending, or
  // one to replay), or { problem, start } for one that cannot be restored
  // (see restore.js).
  stored: stored,
  // A new run, from the file as it is now.
  begin() {
    storeFileIfChanged();
    const bytes = readFile();
    journal = { version: Journal_Version, start: bytes ? bytesText(bytes) : null,
                events: [], reached: 0, ended: null, pending: [] };
    replay = false;
    clockNow = 0;
    stopped = false;
    save();
    guard();
  },
  // The stored run again: the file as it began, then its input replayed.
  resume(j) {
    journal = j;
    journal.ended = null;
    pendingAfterReplay = j.pending;
    // A paste made during the replay is not one of those left untaken.
    input.pastesSeen(j.pending);
    writeFile(j.start);
    storedStamp = '';
    replay = true;
    replayed = 0;
    clockNow = 0;
    failure = '';
    stopped = false;
    guard();
  },
  // The file the run began with (text, or null for none).
  started: () => journal.start,
  // Why the run being replayed cannot be restored, or '': it could not be
  // replayed, or the program ended (Ending) with input of the journal
  // left, or with an error.
  failure(ending) {
    if (!replay) return '';
    if (replayed * Fields < journal.events.length) fail('the program ended before its input did');
    if (ending && ending.exitCode !== 0) fail(`the program stopped: ${ending.errorLine}`);
    return failure;
  },
  // A stored run that cannot be restored is given up: the stored journal
  // and file stay as they are until a new run begins (a reload says the
  // same again), and that run begins with the application that was there
  // before the broken one began: Start, when known (text, or null for
  // none). Returns that application and the file as far as the broken run
  // wrote it, if that differs: bytes, or null.
  giveUp(start) {
    const earlier = start ? start : null;
    const kept = fetch(File_Key);
    journal = null;
    replay = false;
    pendingAfterReplay = [];
    input.clear();
    writeFile(earlier);
    storedStamp = null;
    guard();
    return { earlier: earlier && textBytes(earlier),
             unfinished: kept && kept !== earlier ? textBytes(kept) : null };
  },
  end(ending) {
    storeFileIfChanged();
    if (!journal) return;
    journal.ended = ending;
    save();
    guard();
  },
  // What the ending panel adds to a finished run's ending (a send under
  // way, its receipt: send.js): Fields merged into it, a field undefined
  // removed. The run is this page's own while it has not been stopped,
  // else the stored one (a finished run shown after a reload).
  updateEnded(fields) {
    if (journal && !stopped) {
      if (!journal.ended) return;
      Object.assign(journal.ended, fields);
      save();
      return;
    }
    const kept = stored();
    if (!kept || !kept.journal || !kept.journal.ended) return;
    Object.assign(kept.journal.ended, fields);
    store(Journal_Key, JSON.stringify(kept.journal));
  },
  // Called by the host at every call (see web_host.cpp).
  replaying(call, clock, waiting) {
    if (!replay) return Live;
    try {
      return replayStep(call, clock, waiting);
    } catch (e) {
      fail(String(e));
      return Failed;
    }
  },
  takeEvent(call, clock, keyRoom) {
    if (!replay) return takeLive(call, clock, keyRoom);
    try {
      return takeReplayed(call, clock);
    } catch (e) {
      fail(String(e));
      return null;
    }
  },
  // The program is about to give the page its turn.
  beforeYield(call, clock) {
    clockNow = clock;
    if (replay) return;
    storeFileIfChanged();
    if (unsaved) {
      save();
      guard();
    }
  },
  // Leaving: the time reached (for a reload in the middle of the intro)
  // and the input not yet taken.
  leave: () => save(true),
  // Another tab has taken the run over: this page's run is kept no more,
  // its input not yet taken dropped, and leaving asks nothing.
  stop() {
    stopped = true;
    input.clear();
    guard();
  },
  // "Start again" and the start card's Start forget the finished run.
  forget() {
    journal = null;
    store(Journal_Key, null);
    guard();
  },
};

export { runJournal as journal };

// Nothing lost: the application file and the run's input journal, kept in
// the browser's storage as they change.
//
// The run is a pure function of its input events, the host call each came
// in and the program's clock then (see web_host.h), so the journal holds
// exactly those, with the file as it was when the run began. After a reload
// the host replays the journal at full speed and goes on live where it
// ends: the same screen, answers and field. The file is stored whenever the
// program has written to it, before the page gets its turn again.
var appgenPage = appgenPage || {};
(function (page) {
  'use strict';
  const File_Key = 'appgen.xx-halv.app';
  const Journal_Key = 'appgen.journal';
  const Journal_Version = 1;
  const File_Path = '/xx-halv.app';
  const Fields = 5;  // an event in the journal: call, clock, kind, a, b

  // --- Input that has come and not yet been handed to the program ------------
  const queue = [];
  let head = 0, wake = null;
  const input = {
    post(kind, a, b) {
      queue.push([kind, a, b]);
      if (wake) { const w = wake; wake = null; w(); }
    },
    pending: () => queue.length - head,
    clear() { queue.length = 0; head = 0; },
    wait: () => new Promise((resolve) => { wake = resolve; }),
    waiting: () => wake !== null,
  };

  // --- Storage --------------------------------------------------------------
  let warned = false;
  function store(key, value) {
    try {
      if (value === null) window.localStorage.removeItem(key);
      else window.localStorage.setItem(key, value);
    } catch (e) {
      if (!warned) console.warn('appgen: the browser refused to keep the application', e);
      warned = true;
    }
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
      return FS.analyzePath(File_Path).exists ? FS.readFile(File_Path) : null;
    } catch (e) {
      return null;  // not a file (a directory in its place)
    }
  }
  function writeFile(text) {
    try {
      if (text === null) {
        if (FS.analyzePath(File_Path).exists) FS.unlink(File_Path);
      } else {
        FS.writeFile(File_Path, textBytes(text));
      }
    } catch (e) {
      console.warn('appgen: the stored application could not be read', e);
    }
  }
  // What changes when the program writes to the file.
  function fileStamp() {
    try {
      const s = FS.stat(File_Path);
      return s.mtime.getTime() + ':' + s.size;
    } catch (e) {
      return '';
    }
  }
  let storedStamp = '';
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
  let unsaved = false, clockNow = 0;

  // Leaving, the input not yet taken (the rest of a long paste) is kept too.
  function save(leaving) {
    if (!journal) return;
    journal.reached = Math.max(journal.reached, clockNow);
    journal.pending = leaving && !journal.ended ? queue.slice(head) : [];
    store(Journal_Key, JSON.stringify(journal));
    unsaved = false;
  }
  function stored() {
    try {
      const j = JSON.parse(fetch(Journal_Key));
      if (j && j.version === Journal_Version && Array.isArray(j.events) &&
          j.events.length % Fields === 0)
        return j;
    } catch (e) { /* none, or not ours */ }
    return null;
  }

  // Leaving the page asks first while the run has had input and has not ended.
  let guarded = false;
  function askBeforeLeaving(e) {
    e.preventDefault();
    e.returnValue = '';
  }
  function guard() {
    const want = journal !== null && !journal.ended && journal.events.length > 0;
    if (want === guarded) return;
    guarded = want;
    if (want) window.addEventListener('beforeunload', askBeforeLeaving);
    else window.removeEventListener('beforeunload', askBeforeLeaving);
  }

  page.input = input;
  page.journal = {
    // At page load, before the program runs: the stored file in place.
    loadFile() {
      writeFile(fetch(File_Key));
      storedStamp = fileStamp();
    },
    readFile: readFile,
    // The stored run: null, or { ended } for a finished one, or one to replay.
    stored: stored,
    // A new run, from the file as it is now.
    begin() {
      const bytes = readFile();
      journal = { version: Journal_Version, start: bytes ? bytesText(bytes) : null,
                  events: [], reached: 0, ended: null, pending: [] };
      replay = false;
      clockNow = 0;
      save();
      guard();
    },
    // The stored run again: the file as it began, then its input replayed.
    resume(j) {
      journal = j;
      journal.ended = null;
      pendingAfterReplay = Array.isArray(j.pending) ? j.pending : [];
      writeFile(j.start);
      storedStamp = '';
      replay = true;
      replayed = 0;
      clockNow = 0;
      guard();
    },
    end(ending) {
      storeFileIfChanged();
      if (!journal) return;
      journal.ended = ending;
      save();
      guard();
    },
    // Called by the host at every call (see web_host.cpp).
    replaying(call, clock, waiting) {
      if (!replay) return false;
      const left = replayed * Fields < journal.events.length;
      if (waiting || (!left && clock >= journal.reached)) {
        if (left) {
          // The program took another way than the journal (a changed page):
          // what is left of the journal is dropped, the run goes on live.
          console.warn('appgen: the stored run could not be replayed to its end');
          journal.events.length = replayed * Fields;
        }
        replay = false;
        clockNow = clock;
        for (const e of pendingAfterReplay) input.post(e[0], e[1], e[2]);
        pendingAfterReplay = [];
        page.replayEnded();
      }
      return replay;
    },
    takeEvent(call, clock, keyRoom) {
      const events = journal.events;
      if (replay) {
        const i = replayed * Fields;
        if (i >= events.length || events[i] !== call) return null;
        ++replayed;
        return { clock: events[i + 1], kind: events[i + 2], a: events[i + 3], b: events[i + 4] };
      }
      if (head >= queue.length) return null;
      const e = queue[head];
      if (e[0] === 0 && !keyRoom) return null;  // waits for room in the keyboard buffer
      if (++head > 4096 && head * 2 > queue.length) {
        queue.splice(0, head);
        head = 0;
      }
      events.push(call, clock, e[0], e[1], e[2]);
      unsaved = true;
      return { clock: clock, kind: e[0], a: e[1], b: e[2] };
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
    // "Start again" and the start card's Start forget the finished run.
    forget() {
      journal = null;
      store(Journal_Key, null);
      guard();
    },
  };
})(appgenPage);

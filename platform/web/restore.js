// A stored run that cannot be restored: the journal's shape checked before
// it is replayed or shown, and the notice the page gives in place of a run
// when the journal is damaged, from another version of the page, or one the
// program does not follow to its end (see journal.js). The notice offers the
// application that was there before that run began, the file as far as the
// run wrote it (said to be unfinished), and a fresh start.
import { speaker } from './display.js';
import { live } from './live.js';
import { pointer } from './pointer.js';

const Version = 1;
const Fields = 5;  // an event: call, clock, kind, a, b
const Key_Event = 0, Move_Event = 1, Button_Event = 2;
// Text cells in one pointer move: far more than a pointer ever gives, far
// less than would overflow the emulated mouse's position.
const Move_Limit = 65536;
// Call numbers and clocks (nanoseconds) are the host's 64-bit integers.
const Largest = 2 ** 62;

const whole = (v, low, high) => Number.isInteger(v) && v >= low && v <= high;
const isBytes = (v) => typeof v === 'string' && !/[^\x00-\xff]/.test(v);
const shown = (v) => {
  const text = JSON.stringify(v);
  return text === undefined ? String(v) : text.length > 40 ? text.slice(0, 40) + '…' : text;
};

// What is wrong with an input event (kind, a, b) as the page records it, or ''.
function inputProblem(kind, a, b) {
  switch (kind) {
    case Key_Event:
      return whole(a, 0, 255) && whole(b, 0, 255) ? '' : `a key of ${shown([a, b])}`;
    case Move_Event:
      return whole(a, -Move_Limit, Move_Limit) && whole(b, -Move_Limit, Move_Limit)
                 ? '' : `a pointer move of ${shown([a, b])}`;
    case Button_Event:
      return whole(a, 0, 1) && whole(b, 0, 1) ? '' : `a button change of ${shown([a, b])}`;
    default:
      return `an input of kind ${shown(kind)}`;
  }
}

function eventsProblem(events) {
  if (!Array.isArray(events) || events.length % Fields !== 0)
    return 'its events are not a list of events of five numbers each';
  let call = 1, clock = 0;
  for (let i = 0; i < events.length; i += Fields) {
    const [c, t, kind, a, b] = events.slice(i, i + Fields);
    const n = i / Fields + 1;
    if (!whole(c, call, Largest))
      return `event ${n}: the call number ${shown(c)} is out of order or not a whole number`;
    if (!whole(t, clock, Largest))
      return `event ${n}: the clock ${shown(t)} is out of order or not a whole number`;
    const wrong = inputProblem(kind, a, b);
    if (wrong) return `event ${n} is ${wrong}`;
    call = c;
    clock = t;
  }
  return '';
}

// Input not yet taken: [kind, a, b], or a pasted key with the number of its
// paste, [0, a, b, paste].
function pendingProblem(pending) {
  if (!Array.isArray(pending)) return 'its input not yet taken is not a list';
  for (let i = 0; i < pending.length; ++i) {
    const e = pending[i];
    if (!Array.isArray(e) || (e.length !== 3 && e.length !== 4) ||
        (e.length === 4 && (e[0] !== Key_Event || !whole(e[3], 1, Largest))))
      return `its input not yet taken has ${shown(e)}`;
    const wrong = inputProblem(e[0], e[1], e[2]);
    if (wrong) return `its input not yet taken has ${wrong}`;
  }
  return '';
}

function endedProblem(ended) {
  if (ended === null) return '';
  if (typeof ended !== 'object' || Array.isArray(ended) || !whole(ended.exitCode, 0, 255) ||
      typeof ended.errorLine !== 'string' || typeof ended.errorReason !== 'string' ||
      (ended.fileUntouched !== undefined && typeof ended.fileUntouched !== 'boolean'))
    return `its ending is ${shown(ended)}`;
  return '';
}

// What is wrong with the stored journal J, or ''.
function problemOf(j) {
  if (j === null || typeof j !== 'object' || Array.isArray(j)) return 'it is not a stored run';
  if (j.version !== Version) return `it is of version ${shown(j.version)}, not ${Version}`;
  if (j.start !== null && !isBytes(j.start)) return 'the file it began with is not bytes';
  if (!whole(j.reached, 0, Largest)) return `the time it reached is ${shown(j.reached)}`;
  return eventsProblem(j.events) || pendingProblem(j.pending) || endedProblem(j.ended);
}

// --- The notice ---------------------------------------------------------------
const urls = [];

function offer(id, bytes) {
  const link = document.getElementById(id);
  const has = bytes !== null && bytes.length > 0;
  link.parentElement.hidden = !has;
  if (has) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    urls.push(url);
    link.href = url;
  } else {
    link.removeAttribute('href');
  }
  return has;
}

export const restore = {
  // The stored journal's text checked: { journal } to replay or show, or
  // { problem, start } where Start is the file the run began with (text,
  // or null for none), undefined when even that is not known.
  check(text) {
    let j;
    try {
      j = JSON.parse(text);
    } catch (e) {
      return { problem: 'it is not readable (not JSON)', start: undefined };
    }
    const problem = problemOf(j);
    if (!problem) return { journal: j };
    const known = j !== null && typeof j === 'object' && j.version === Version &&
                  (j.start === null || isBytes(j.start));
    return { problem: problem, start: known ? j.start : undefined };
  },
  // In place of a run: the notice, with Earlier (the application there
  // before the run began) and Unfinished (the file as far as the run
  // wrote it), each bytes or null.
  showNotice(problem, earlier, unfinished) {
    speaker.tone(0);
    pointer.release();
    while (urls.length) URL.revokeObjectURL(urls.pop());
    const hasEarlier = offer('earlier-download', earlier);
    const hasUnfinished = offer('unfinished-download', unfinished);
    document.getElementById('no-earlier').hidden = hasEarlier;
    document.getElementById('not-restored-reason').textContent =
        'appgen: the stored run could not be replayed: ' + problem;
    document.body.dataset.state = 'not-restored';
    const first = hasEarlier ? 'earlier-download' : hasUnfinished ? 'unfinished-download' : 'start-afresh';
    if (document.hasFocus() || window.top === window) document.getElementById(first).focus();
    live.announce(document.getElementById('not-restored-title').textContent);
  },
};

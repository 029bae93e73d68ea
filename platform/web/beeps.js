// The program's beeps, as the speaker sounds them. A key a field refuses
// beeps for 150 ms, cut short as soon as the next key waits: a paste into a
// full field would switch the speaker on and off for every refused character,
// a crackle as long as the paste. So all the beeps one paste causes sound as
// one, the whole 150 ms of a single refused key's beep, however long the
// paste goes on; a key typed after it beeps as ever.
//
// The program sounds the speaker for the key it took last, so this follows
// the keyboard buffer: the page tells it which paste each key handed to the
// program came from (0: typed, or replayed from the journal), and the host
// tells with each tone how many keys are still waiting in the buffer. Only
// what is heard depends on it, never the run: a replay sounds nothing.
import { speaker } from './display.js';

const Beep_Ms = 150;  // the length of the program's beep for a refused key
const Refusal_Hz = 750;  // and its pitch

// The keys in the keyboard buffer, oldest first: runs of keys from one
// paste (or typed), as [paste, count].
let buffered = [], bufferedKeys = 0;
let lastTaken = 0;  // the paste of the key the program took last
let rungPaste = 0;  // the paste that has had its beep
let held = null;    // the timer that ends a paste's beep, while it sounds

// Waiting keys are left in the keyboard buffer: the program took the others.
function follow(waiting) {
  while (bufferedKeys > waiting) {
    const run = buffered[0];
    const taken = Math.min(run[1], bufferedKeys - waiting);
    lastTaken = run[0];
    run[1] -= taken;
    bufferedKeys -= taken;
    if (run[1] === 0) buffered.shift();
  }
}

function endHeld() {
  if (held === null) return;
  clearTimeout(held);
  held = null;
}

// A beep of Hz heard its full length, whatever the program does meanwhile.
function holdBeep(hz) {
  endHeld();
  speaker.tone(hz);
  held = setTimeout(() => {
    held = null;
    speaker.tone(0);
  }, Beep_Ms);
}

export const beeps = {
  // A key from Paste (0: typed) was handed to the program.
  keyGiven(paste) {
    const last = buffered[buffered.length - 1];
    if (last && last[0] === paste) ++last[1];
    else buffered.push([paste, 1]);
    ++bufferedKeys;
  },
  // The program's speaker: a tone of Hz starts, or with 0 stops; Waiting
  // keys are in the keyboard buffer.
  tone(hz, waiting) {
    follow(waiting);
    if (lastTaken) {
      // For a pasted key: the paste's first beep sounds its full length
      // whatever the program does meanwhile, the others are not heard.
      if (!hz || lastTaken === rungPaste) return;
      rungPaste = lastTaken;
      holdBeep(hz);
      return;
    }
    // For a typed key, as the program has it; its beep takes the speaker
    // over from a paste's.
    if (hz) endHeld();
    else if (held !== null) return;
    speaker.tone(hz);
  },
  // A character the page refused itself (it has no plain form): the beep
  // of a refused key, once for a whole paste (0: typed).
  refused(paste) {
    if (paste) {
      if (paste === rungPaste) return;
      rungPaste = paste;
    }
    holdBeep(Refusal_Hz);
  },
  // A new run: its keyboard buffer is empty, and nothing sounds.
  reset() {
    buffered = [];
    bufferedKeys = 0;
    lastTaken = 0;
    rungPaste = 0;
    if (held !== null) speaker.tone(0);
    endHeld();
  },
};

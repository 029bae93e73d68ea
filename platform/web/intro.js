// The intro, passed by those who have seen it: while it plays, "Skip intro"
// (a real button, over the picture's corner) makes the program's clock run
// ahead to the menu with nothing drawn, as a resume does (see
// Web_Host::Skip_Intro); keys typed meanwhile wait for the menu and act
// there. With "reduce motion" set the host passes the intro by itself and
// shows every fade at its end, so the button never shows. Both are
// platform/run_ahead.h's, which the terminal's --skip-intro and
// --reduced-motion use too.
import { program } from './program.js';
import { touch } from './touch.js';

let button = null, over = true;
let wakeSleep = null;  // ends the program's current sleep early

const reducedMotion = () =>
  !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);

function skip() {
  if (over) return;
  program.skipIntro();
  if (wakeSleep) wakeSleep();
  const hadFocus = document.activeElement === button;
  button.hidden = true;
  if (hadFocus) touch.focus();
}

export const intro = {
  reducedMotion: reducedMotion,
  // A run starts: its intro is still to come (or to be replayed).
  start() {
    over = false;
    button.hidden = true;
  },
  // The run is live (a new one, or a replay that has come to its end):
  // the button while the intro plays.
  live() {
    if (!over && !reducedMotion()) button.hidden = false;
  },
  // The program waits for its first key: the menu.
  over() {
    over = true;
    const hadFocus = document.activeElement === button;
    button.hidden = true;
    if (hadFocus) touch.focus();
  },
  // The program's sleeps, which a skip cuts short.
  sleep: (ms) => new Promise((resolve) => {
    const timer = setTimeout(() => {
      wakeSleep = null;
      resolve();
    }, ms);
    wakeSleep = () => {
      clearTimeout(timer);
      wakeSleep = null;
      resolve();
    };
  }),
  setUp() {
    button = document.getElementById('skip-intro');
    button.addEventListener('click', skip);
  },
};

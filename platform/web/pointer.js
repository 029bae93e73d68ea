// The mouse: the program's only once the applicant chooses it ("Use the
// mouse" captures the pointer; Esc lets it go). The page's own clicks (on
// the picture to give it the keyboard, on buttons, to select text, the right
// button for the browser's menu) never reach the program. Captured, the
// pointer is a relative direction device counted in text cells (9×16 VGA
// pixels), with both buttons.
import { speaker } from './display.js';
import { input } from './input.js';
import { Event_Kind } from './page_protocol.js';
import { running } from './run_state.js';

let screen = null, captureButton = null;
let restX = 0, restY = 0;
const held = [false, false];

const captured = () => screen !== null && document.pointerLockElement === screen;

function onMove(e) {
  if (!captured() || !running()) return;
  const r = screen.getBoundingClientRect();
  restX += e.movementX * 720 / r.width;
  restY += e.movementY * 400 / r.height;
  const dx = Math.trunc(restX / 9), dy = Math.trunc(restY / 16);
  restX -= dx * 9;
  restY -= dy * 16;
  if (dx || dy) input.post(Event_Kind.move, dx, dy);
}

function press(which, down) {
  if (held[which] === down) return;
  held[which] = down;
  if (running()) input.post(Event_Kind.button, which, down ? 1 : 0);
}

function onButton(e, down) {
  if (!captured()) return;
  const which = e.button === 0 ? 0 : e.button === 2 ? 1 : -1;
  if (which < 0) return;
  e.preventDefault();
  press(which, down);
}

function onLockChange() {
  const on = captured();
  if (!on) {
    // Let go with a button held: it comes up, as the hand leaves the mouse.
    press(0, false);
    press(1, false);
    restX = restY = 0;
  }
  captureButton.textContent = on ? 'The mouse is the program\u2019s (Esc lets it go)'
                                 : 'Use the mouse';
  captureButton.setAttribute('aria-pressed', on ? 'true' : 'false');
}

export const pointer = {
  release() {
    if (captured()) document.exitPointerLock();
  },
  setUp(screenElement) {
    screen = screenElement;
    captureButton = document.getElementById('capture-mouse');
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mousedown', (e) => onButton(e, true));
    window.addEventListener('mouseup', (e) => onButton(e, false));
    // The page's own click on the picture gives it the keyboard.
    screen.addEventListener('mousedown', (e) => {
      if (captured()) return;
      speaker.unlock();
      if (e.button === 0) screen.focus();
    });
    screen.addEventListener('contextmenu', (e) => { if (captured()) e.preventDefault(); });
    document.addEventListener('pointerlockchange', onLockChange);
    captureButton.addEventListener('click', () => {
      speaker.unlock();
      if (running() && screen.requestPointerLock) screen.requestPointerLock();
      screen.focus();
    });
  },
};

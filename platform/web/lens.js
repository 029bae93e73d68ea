// The lens: on a phone held upright the picture's 80 columns make a cell
// five pixels wide, too small to read, so under the picture, in the page's
// own text, the lens shows what the applicant is on. It takes the same
// reading of the screen as the live region (screen_reading.cpp), given each
// time the program waits for input: a field's label, its places with the
// cursor among them (the free ones as dots) and, for a masked field, the
// shape it expects; the erase-all question; the menu's roles, the chosen one
// marked, each a button that chooses its role as the arrows and Enter would.
// Shown only while the touch layer is, upright (page.html's CSS).
// The PC keys [character, scan] a tap on a role stands for, from the
// program's key table (pc_keys.js).
import { speaker } from './display.js';
import { input } from './input.js';
import { Event_Kind } from './page_protocol.js';
import { pcKeys } from './pc_keys.js';
import { running } from './run_state.js';

const Up = pcKeys.keys.ArrowUp[0], Down = pcKeys.keys.ArrowDown[0];
const Enter = pcKeys.keys.Enter[0];
let lens = null, label = null, field = null, shape = null, menu = null;

// A field's places, the cursor's one marked. A field without a shape ends
// after its last typed character or the cursor, whichever is later (an
// essay line is 76 places).
function showField(lensReading) {
  const places = Array.from(lensReading.places);
  const cursor = Math.min(Math.max(lensReading.cursor, 0), places.length);
  let end = places.length;
  if (!lensReading.shape)
    while (end > cursor + 1 && places[end - 1] === '\u00b7') --end;
  field.replaceChildren();
  places.slice(0, end).forEach((ch, i) => {
    const span = document.createElement('span');
    if (i === cursor) span.className = 'cursor';
    else if (ch === '\u00b7') span.className = 'empty';
    span.textContent = ch;
    field.appendChild(span);
  });
}

// The menu's roles; a tap sends the arrows from the chosen role to the
// tapped one, then Enter, and takes the buttons away (the next screen
// brings its own lens).
function showMenu(items, chosen) {
  menu.replaceChildren();
  items.forEach((item, i) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = item;
    if (i === chosen) button.setAttribute('aria-current', 'true');
    // The tap leaves the focus with the text box: the keyboard stays up.
    button.addEventListener('pointerdown', (e) => e.preventDefault());
    button.addEventListener('mousedown', (e) => e.preventDefault());
    button.addEventListener('click', () => {
      if (!running()) return;
      speaker.unlock();
      const steps = i - chosen;
      const arrow = steps > 0 ? Down : Up;
      for (let k = 0; k < Math.abs(steps); ++k) input.post(Event_Kind.key, arrow[0], arrow[1]);
      input.post(Event_Kind.key, Enter[0], Enter[1]);
      menu.replaceChildren();
    });
    menu.appendChild(button);
  });
}

// (Exported as lens: lens here is its element.)
const lensView = {
  // The screen as read when the program waits: Place ("menu 3", "field
  // 17 12", "question", "info"), Focus (the focus in words) and the
  // parts of the reading for the lens.
  show(place, focus, lensReading) {
    const inField = place.startsWith('field ');
    const inMenu = place.startsWith('menu') && lensReading.items.length > 0 && lensReading.chosen >= 0;
    label.textContent = inField ? lensReading.label : place === 'question' ? focus : '';
    if (inField) showField(lensReading);
    else field.replaceChildren();
    shape.textContent = inField && lensReading.shape ? 'Expected: ' + lensReading.shape : '';
    if (inMenu) showMenu(lensReading.items, lensReading.chosen);
    else menu.replaceChildren();
    lens.hidden = !inField && !inMenu && place !== 'question';
  },
  // A run starts or ends: nothing to show.
  clear() {
    if (!lens) return;
    lens.hidden = true;
    label.textContent = shape.textContent = '';
    field.replaceChildren();
    menu.replaceChildren();
  },
  setUp() {
    lens = document.getElementById('lens');
    label = document.getElementById('lens-label');
    field = document.getElementById('lens-field');
    shape = document.getElementById('lens-shape');
    menu = document.getElementById('lens-menu');
  },
};

export { lensView as lens };

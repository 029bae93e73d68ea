// "Open an application": a file someone received, chosen with the picker or
// dropped on the page while the start card or the ending panel is shown. It
// is read here, by the program's own reader (see open_application.cpp), and
// sent nowhere. A genuine application is shown as the VGA shows it, its
// role and answers beside it as text; any other file is named with the
// reason and the place where it differs. Viewing only reads: the run, the
// stored journal and file, and the tabs' holder stay as they are.
import { live } from './live.js';
import { panels } from './panels.js';
import { program } from './program.js';

let opener = null;  // the button to give the focus back to
let newest = 0;     // the latest file asked for: an earlier one read later is dropped

// Where a file may be opened: not during a run, nor behind another tab's
// notice (the view's rules show it on the start card's and the ending
// panel's place only).
const canOpen = () => ['start', 'ended'].includes(document.body.dataset.state);

// The reader's verdict on Bytes: { accepted, role, answers: [[label,
// text]...] } or { accepted: false, reason, place }.
function read(bytes) {
  const lines = program.readApplication(bytes).split('\n');
  if (lines[0] !== 'accepted') return { accepted: false, reason: lines[1], place: lines[2] };
  return { accepted: true, role: lines[1],
           answers: lines.slice(2, -1).map((line) => line.split('\t')) };
}

// Name as the page shows it: the program's escapes for control and
// invisible characters (see open_application.cpp).
function visibleName(name) {
  return program.visibleName(new TextEncoder().encode(name));
}

async function open(file, others) {
  if (!canOpen()) return;
  const asked = ++newest;
  const limit = program.maxApplicationSize();
  let verdict, bytes = null;
  if (file.size > limit) {
    verdict = { accepted: false,
                reason: 'not an application: larger than any application file ' +
                        `(${file.size.toLocaleString('en')} bytes; none is over ${limit.toLocaleString('en')})` };
  } else {
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      verdict = { accepted: false, unreadable: true, reason: `it could not be read: ${e.message || e}` };
    }
    if (asked !== newest || !canOpen()) return;
    if (bytes) verdict = read(bytes);
  }
  show(visibleName(file.name), verdict, bytes, others);
}

function show(name, verdict, bytes, others) {
  const view = document.getElementById('open-view');
  const title = document.getElementById('open-title');
  const what = document.getElementById('open-what');
  const list = document.getElementById('open-answers');
  const picture = document.getElementById('open-picture');
  list.replaceChildren();
  if (verdict.accepted) {
    title.textContent = `An application as ${verdict.role}`;
    what.textContent = name;
    const add = (label, text) => {
      const term = document.createElement('dt');
      const answer = document.createElement('dd');
      term.textContent = label;
      answer.textContent = text;
      list.append(term, answer);
    };
    add('Role', verdict.role);
    for (const answer of verdict.answers) add(answer[0], answer[1]);
    panels.drawFile(picture, bytes);
  } else {
    title.textContent = verdict.unreadable ? 'The file could not be opened'
                                           : 'This is not an application from appgen';
    what.textContent = `${name}: ${verdict.reason}` + (verdict.place ? `, at ${verdict.place}.` : '.');
  }
  if (others > 0)
    what.textContent += ` (${others} more ${others === 1 ? 'file was' : 'files were'} dropped: ` +
                        'one is opened at a time.)';
  view.dataset.verdict = verdict.accepted ? 'accepted' : verdict.unreadable ? 'unreadable' : 'refused';
  if (!document.body.dataset.viewing) opener = document.activeElement;
  document.body.dataset.viewing = 'file';
  view.scrollTop = 0;
  document.getElementById('open-picture-box').scrollTop = 0;
  list.scrollTop = 0;
  title.focus();
  // The title is heard with the focus; a refusal's reason after it.
  if (!verdict.accepted) live.announce(what.textContent);
}

// Back to the card or the panel the visitor was on.
function close() {
  ++newest;
  delete document.body.dataset.viewing;
  const back = opener && document.contains(opener) && opener.offsetParent !== null
      ? opener : document.getElementById(document.body.dataset.state === 'ended' ? 'open-ended' : 'open-start');
  opener = null;
  if (back) back.focus();
}

const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');

export const openFile = {
  setUp() {
    const input = document.getElementById('open-file');
    const choose = () => input.click();
    for (const id of ['open-start', 'open-ended', 'open-another'])
      document.getElementById(id).addEventListener('click', choose);
    input.addEventListener('change', () => {
      if (input.files.length) open(input.files[0], 0);
      input.value = '';  // the same file chosen again opens again
    });
    document.getElementById('open-close').addEventListener('click', close);
    document.getElementById('open-view').addEventListener('keydown', (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        close();
      }
    });
    // A file dragged over the page is never the browser's to open in the
    // page's place; it is taken only where it can be opened, so a drop
    // during a run changes nothing.
    document.addEventListener('dragover', (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = canOpen() ? 'copy' : 'none';
    });
    document.addEventListener('drop', (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      const files = e.dataTransfer.files;
      if (files.length && canOpen()) open(files[0], files.length - 1);
    });
    // The view belongs to the card or panel it was opened from: a run or
    // another tab's notice in their place closes it.
    new MutationObserver(() => {
      if (document.body.dataset.viewing && !canOpen()) {
        ++newest;
        opener = null;
        delete document.body.dataset.viewing;
      }
    }).observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
  },
  close: close,
};

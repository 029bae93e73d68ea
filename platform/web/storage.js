// The browser's storage (localStorage), and saying at once when it keeps
// nothing. A browser whose storage is full, or that refuses it (as some
// private windows do), still runs the program, but a reload or a closed tab
// then loses the answers: the applicant is told so in words above the
// picture, from the first write that fails (or from the page's load, when a
// trial write fails there) for as long as the page is open, and the start
// card promises nothing it cannot keep. The download at the end does not
// need the storage.
const Trial_Key = 'appgen.trial';
// About what a whole application's journal and file take, in characters:
// with less room than this, answers would stop being kept half way.
const Trial_Size = 65536;
let failure = null;  // 'full' or 'refused' once a write has failed
let noteShown = () => {};

const Words = {
  full: {
    note: "This browser's storage is full, so your answers cannot be kept here: " +
          'a reload or a closed tab loses them. Finish in one go and download the ' +
          'application at the end.',
    card: "This browser's storage is full: your answers are not kept, so a reload starts over.",
  },
  refused: {
    note: 'This browser refuses to keep your answers (as some private windows do): ' +
          'a reload or a closed tab loses them. Finish in one go and download the ' +
          'application at the end.',
    card: 'This browser refuses to keep your answers, so a reload starts over.',
  },
};

// Chromium and WebKit name it; older Firefox has its own code.
const isFull = (e) => e && (e.name === 'QuotaExceededError' || e.code === 22 ||
                            e.name === 'NS_ERROR_DOM_QUOTA_REACHED' || e.code === 1014);

function show() {
  const note = document.getElementById('storage-note');
  if (!failure || !note) return;  // before the page is set up: setUp shows it
  document.body.dataset.storage = failure;
  note.hidden = false;  // shown first: the words then go to screen readers as an alert
  note.textContent = Words[failure].note;
  for (const words of document.querySelectorAll('.keeping')) words.textContent = Words[failure].card;
  noteShown();
}

function failed(e) {
  if (failure) return;
  failure = isFull(e) ? 'full' : 'refused';
  console.warn('appgen: the browser refused to keep the application', e);
  show();
}

export const storage = {
  // Value null removes Key. False when the browser refused it.
  write(key, value) {
    try {
      if (value === null) window.localStorage.removeItem(key);
      else window.localStorage.setItem(key, value);
      return true;
    } catch (e) {
      failed(e);
      return false;
    }
  },
  read(key) {
    try {
      return window.localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  },
  kept: () => failure === null,
  // At load: a trial write of an application's size says whether the
  // answers can be kept before the start card promises it.
  // WhenNoteShown: what the page does when the note comes (the picture's
  // room changes).
  setUp(whenNoteShown) {
    noteShown = whenNoteShown;
    if (storage.write(Trial_Key, 'x'.repeat(Trial_Size))) storage.write(Trial_Key, null);
    show();
  },
};

// The live region: a polite status that says what the applicant's focus is on
// as it changes, for screen readers. The host tells the page each time the
// program waits for input, live (never during a replay after a reload, a fade
// or the intro): the screen's title, where the focus is, the focus in words
// and a field's content. From those it says a new screen's title with its
// focus, a new focus (the menu item, the field with its label, the question),
// and a field's content once typing pauses; never the same news twice.
const Settle_Ms = 150;  // a burst of moves (a held arrow, Tabs) says only where it ends
const Pause_Ms = 1200;  // typing: the field's content once the typing pauses
let region = null, told = null, latest = null, timer = null;

function news(now, before) {
  if (!before || now.title !== before.title) return [now.title, now.focus].filter(Boolean).join('. ');
  if (now.place !== before.place) return now.focus;
  if (now.content !== before.content) return now.content || 'blank';
  return '';
}

function say(text) {
  // The same words again (a field left and come back to) still make news.
  region.textContent = region.textContent === text ? text + '\u00a0' : text;
}

function flush() {
  timer = null;
  const text = news(latest, told);
  told = latest;
  if (text) say(text);
}

export const live = {
  settled(title, place, focus, content) {
    // Nothing new (a wait again after a mouse move, say): a pending word
    // keeps its time.
    if (latest && latest.title === title && latest.place === place && latest.focus === focus &&
        latest.content === content)
      return;
    latest = { title: title, place: place, focus: focus, content: content };
    const typing = told !== null && title === told.title && place === told.place;
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(flush, typing ? Pause_Ms : Settle_Ms);
  },
  // Words of the page's own, said at once (the ending panel's title).
  announce(text) {
    say(text);
  },
  // A run starts or ends: nothing told yet, nothing left to say.
  reset() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    told = latest = null;
    if (region) region.textContent = '';
  },
  setUp() {
    region = document.getElementById('announcer');
  },
};

// Whether a run of the program is under way (not the start card, an ending
// or another tab's notice): the page's state, on its body for the CSS.
export const running = () => document.body.dataset.state === 'running';

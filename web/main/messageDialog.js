import { message } from '../bridge/index.js';

// A message dialog of the page, with its title. Outside the shell there is no dialog to show:
// the failure goes to the console instead of surfacing as an unhandled rejection.
export function showMessage(text, title, show = message) {
  return show(text, { title }).catch((err) => console.error('Cannot show the message:', err));
}

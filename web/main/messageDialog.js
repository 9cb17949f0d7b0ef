// A message dialog of the page, with its title, through the page's `shell`. Outside the shell
// there is no dialog to show: the failure goes to the console instead of surfacing as an
// unhandled rejection.
export function showMessage(shell, text, title) {
  return shell.dialog
    .message(text, { title })
    .catch((err) => console.error('Cannot show the message:', err));
}

// A message dialog of the page, with its title, through the page's `shell`. Outside the shell
// there is no dialog to show: the failure goes to the console instead of surfacing as an
// unhandled rejection.
export function showMessage(shell, text, title) {
  return shell.dialog
    .message(text, { title })
    .catch((err) => console.error('Cannot show the message:', err));
}

// Writes `record` to the log at `level` and, when there is a `text`, shows it in a message
// window (`title`, `kind`), through the page's `shell`; `what` names the occasion in the console
// line of a call that fails. Outside the shell the console gets `consoleText`.
export function notify(shell, { level, record, text, title, kind, what, consoleText = record }) {
  if (!shell.isInShell()) {
    console.error(consoleText);
    return;
  }
  const complain = (doing) => (e) => console.error(`Could not ${doing}:`, e);
  shell.log[level](record).catch(complain(`log ${what}`));
  if (text) shell.dialog.message(text, { title, kind }).catch(complain(`show ${what}`));
}

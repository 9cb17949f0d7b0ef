import { invoke } from './ipc.js';

// The shell's message dialog. Resolves with the button that closed it; `title` replaces the
// product name as the dialog's title.
export function message(text, { title } = {}) {
  const args = { message: String(text) };
  if (title !== undefined) args.title = title;
  return invoke('plugin:dialog|message', args);
}

import { invoke } from './ipc.js';

// The shell's message dialogs. Resolves when the user has closed the dialog.
export function message(text, { title, kind } = {}) {
  return invoke('plugin:dialog|message', { message: String(text), title, kind });
}

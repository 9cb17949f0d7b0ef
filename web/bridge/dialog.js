import { invoke } from './ipc.js';

// The shell's message dialog; resolves when the user has closed it.
export function message(text, { title } = {}) {
  return invoke('plugin:dialog|message', { message: text, title });
}

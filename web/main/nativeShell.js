import { invoke, isInShell, listen, message } from '../bridge/index.js';

// What the page's timer composables use of the shell, in one object that tests replace.
export const nativeShell = {
  isInShell,
  invoke,
  listen,
  showMessage: (text, title) => message(text, { title }),
};

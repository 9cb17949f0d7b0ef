// The only door from the pages to the shell. Pages import from here, never window.vexilIpc.
export { isInShell, invoke } from './ipc.js';
export { listen, emit } from './event.js';
export { currentWindow } from './window.js';
export * as log from './log.js';
export * as dialog from './dialog.js';
export { getVersion } from './app.js';
export { message } from './dialog.js';
export * as autostart from './autostart.js';
export * as updater from './updater.js';
export * as store from './store.js';

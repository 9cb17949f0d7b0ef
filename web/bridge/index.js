// The only door from the pages to the shell: one object, made once by each page's entry and
// handed to its root, which hands it on to the code that needs it. Pages never reach
// window.vexilIpc, nor the modules below, themselves.
import { isInShell, invoke } from './ipc.js';
import { listen } from './event.js';
import { currentWindow } from './window.js';
import * as log from './log.js';
import * as dialog from './dialog.js';
import * as app from './app.js';
import * as autostart from './autostart.js';
import * as updater from './updater.js';
import * as store from './store.js';

// `isInShell()`, `invoke(cmd, args)`, `listen(event, handler)` (resolves to its stop function),
// `currentWindow()` (the page's own window: label, startDragging, hide, show), and the plug-ins:
// `log` (debug, info, warn, error), `dialog.message(text, { title, kind })`, `app.getVersion()`,
// `updater` (check, downloadAndInstall), `autostart` (isEnabled, enable, disable) and `store`
// (read, write, the program's durable copies).
export function createShell() {
  return Object.freeze({
    isInShell,
    invoke,
    listen,
    currentWindow,
    log: Object.freeze({ ...log }),
    dialog: Object.freeze({ ...dialog }),
    app: Object.freeze({ ...app }),
    updater: Object.freeze({ ...updater }),
    autostart: Object.freeze({ ...autostart }),
    store: Object.freeze({ ...store }),
  });
}

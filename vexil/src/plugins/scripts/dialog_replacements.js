// The page's alert and confirm go to the message-dialog plug-in: alert returns at once without
// waiting for the dialog, confirm returns a promise of the user's answer.
(() => {
  const ipc = window.vexilIpc;
  if (!ipc) return;
  window.alert = (message) => {
    // A refused or failed dialog shows nothing and must not surface as an unhandled rejection.
    ipc.invoke('plugin:dialog|message', { message: String(message) }).catch(() => {});
  };
  window.confirm = (message) => ipc.invoke('plugin:dialog|confirm', { message: String(message) });
})();

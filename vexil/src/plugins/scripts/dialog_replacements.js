// The page's alert and confirm go to the message-dialog plug-in: alert returns at once without
// waiting for the dialog, confirm returns a promise of the user's answer.
(() => {
  const invoke = window.vexilIpc && window.vexilIpc[Symbol.for('vexil.shellInvoke')];
  if (typeof invoke !== 'function') return;
  window.alert = (message) => {
    // A refused or failed dialog shows nothing and must not surface as an unhandled rejection.
    invoke('plugin:dialog|message', { message: String(message) }).catch(() => {});
  };
  window.confirm = (message) => invoke('plugin:dialog|confirm', { message: String(message) });
})();

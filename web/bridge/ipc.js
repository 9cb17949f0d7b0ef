// The pages' way to the shell's IPC client, which the shell puts into every page it serves as
// window.vexilIpc and which keeps the calls, event handlers and channels of the page. Outside the
// shell there is none, and calls are refused.

function shell() {
  return typeof window !== 'undefined' ? window.vexilIpc : undefined;
}

export function isInShell() {
  return shell() !== undefined;
}

export function invoke(cmd, args = {}) {
  const ipc = shell();
  if (!ipc) return Promise.reject(new Error('not running inside the shell'));
  return ipc.invoke(cmd, args);
}

// The number under which the shell addresses `handler`; undefined outside the shell.
export function addHandler(handler) {
  return shell()?.addHandler(handler);
}

export function removeHandler(id) {
  shell()?.removeHandler(id);
}

// A channel that native code streams messages to; outside the shell one that never hears any.
export function openChannel(onMessage) {
  return shell()?.openChannel(onMessage) ?? { id: undefined, close: () => {} };
}

export function windowLabel() {
  return shell()?.label;
}

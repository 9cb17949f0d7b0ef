import { invoke, addHandler, removeHandler } from './ipc.js';

// Registers a listener with the shell; resolves to a function that removes it again.
export async function listen(event, handler) {
  const id = addHandler(handler);
  try {
    await invoke('plugin:event|listen', { event, handler: id });
  } catch (err) {
    removeHandler(id);
    throw err;
  }
  return async () => {
    removeHandler(id);
    await invoke('plugin:event|unlisten', { event, eventId: id });
  };
}

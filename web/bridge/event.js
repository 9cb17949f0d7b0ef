import { invoke, transformCallback, dropCallback } from './ipc.js';

// Registers a listener with the shell; resolves to a function that removes it again.
export async function listen(event, handler) {
  const id = transformCallback(handler);
  try {
    await invoke('plugin:event|listen', { event, handler: id });
  } catch (err) {
    dropCallback(id);
    throw err;
  }
  return async () => {
    dropCallback(id);
    await invoke('plugin:event|unlisten', { event, eventId: id });
  };
}

export function emit(event, payload) {
  return invoke('plugin:event|emit', { event, payload });
}

import { invoke } from './ipc.js';

// The shell's durable copies: texts kept in files of the program's own under a key, each with
// the generation the page gave it, written to disk before the call is answered.
export function read(key, newerThan) {
  return invoke('plugin:store|read', { key, newerThan: newerThan ?? null });
}

export function write(key, generation, text) {
  return invoke('plugin:store|write', { key, generation, text });
}

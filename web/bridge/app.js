import { invoke } from './ipc.js';

// The application's configured version text.
export function getVersion() {
  return invoke('plugin:app|version');
}

import { invoke } from './ipc.js';

// The shell's log service. Records carry the page's address, which the log shows as their
// target ("webview:<address>").
const LEVELS = { trace: 1, debug: 2, info: 3, warn: 4, error: 5 };

function write(level, message) {
  return invoke('plugin:log|log', {
    level: LEVELS[level],
    message: String(message),
    location: window.location.href,
  });
}

export const debug = (message) => write('debug', message);
export const info = (message) => write('info', message);
export const warn = (message) => write('warn', message);
export const error = (message) => write('error', message);

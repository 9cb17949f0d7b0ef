import { vi } from 'vitest';

// A stand-in for the page's shell in unit tests. Every invoke and message dialog is kept in
// `calls` as [command, args]; `failing` names commands whose calls reject with "refused".
// `listeners` maps each event name to its handler once it is registered.
export function fakeShell({ inShell = true, failing = [] } = {}) {
  const calls = [];
  const listeners = {};
  const answer = (cmd) =>
    failing.includes(cmd) ? Promise.reject(new Error('refused')) : Promise.resolve(null);
  return {
    calls,
    listeners,
    isInShell: () => inShell,
    invoke: vi.fn((cmd, args) => {
      calls.push(args === undefined ? [cmd] : [cmd, args]);
      return answer(cmd);
    }),
    showMessage: vi.fn((text, title) => {
      calls.push(['message', { text, title }]);
      return answer('message');
    }),
    listen: vi.fn(async (event, handler) => {
      calls.push(['listen', event]);
      if (failing.includes(`listen ${event}`)) throw new Error('refused');
      listeners[event] = handler;
      return vi.fn(async () => calls.push(['unlisten', event]));
    }),
    currentWindow: () => ({
      startDragging: () => (calls.push(['startDragging']), answer('startDragging')),
      hide: () => (calls.push(['hide']), answer('hide')),
    }),
  };
}

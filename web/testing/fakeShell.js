// A stand-in for the page's shell (the bridge's createShell object) in unit tests.
//
// Every call is kept in `calls`, in order: an invoke as [command, args] ([command] when called
// without arguments), a registration as ['listen', event] and its stop as ['unlisten', event],
// and every other call as [name, ...arguments], named by where it sits in the shell:
// 'log.info', 'dialog.message', 'app.getVersion', 'updater.check', 'autostart.enable',
// 'store.read', 'window.startDragging', ...
//
// A call answers null, or what `answers[name](...arguments)` gives (a value or a promise; a
// throw is a failure); an invoke is named by its command. A name in `failing` (read at each
// call, so a test may add to it later) fails with "refused"; a registration is named
// 'listen <event>'. `listeners` maps each event to its handler once it is registered.
export function fakeShell({ inShell = true, label = 'main', failing = [], answers = {} } = {}) {
  const calls = [];
  const listeners = {};

  function answer(name, args) {
    if (failing.includes(name)) return Promise.reject(new Error('refused'));
    const given = answers[name];
    if (!given) return Promise.resolve(null);
    try {
      return Promise.resolve(given(...args));
    } catch (err) {
      return Promise.reject(err);
    }
  }

  // The shell's call `name`, kept and answered.
  const call =
    (name) =>
    (...args) => {
      calls.push([name, ...args]);
      return answer(name, args);
    };
  const group = (prefix, names) =>
    Object.fromEntries(names.map((name) => [name, call(`${prefix}.${name}`)]));

  return {
    calls,
    listeners,
    isInShell: () => inShell,
    invoke(cmd, args) {
      calls.push(args === undefined ? [cmd] : [cmd, args]);
      return answer(cmd, args === undefined ? [] : [args]);
    },
    async listen(event, handler) {
      calls.push(['listen', event]);
      if (failing.includes(`listen ${event}`)) throw new Error('refused');
      listeners[event] = handler;
      return async () => calls.push(['unlisten', event]);
    },
    currentWindow: () => ({ label, ...group('window', ['startDragging', 'hide', 'show']) }),
    log: group('log', ['debug', 'info', 'warn', 'error']),
    dialog: group('dialog', ['message']),
    app: group('app', ['getVersion']),
    updater: group('updater', ['check', 'downloadAndInstall']),
    autostart: group('autostart', ['isEnabled', 'enable', 'disable']),
    store: group('store', ['read', 'write']),
  };
}

// The shell's own page scripts call plug-in commands through this helper, kept on
// window.vexilIpc under a symbol so that no new global name appears. Answers arrive through
// vexilIpc.deliver like the page bridge's: deliver becomes an accessor that answers the
// helper's calls (negative ids, which the bridge never uses) and hands every other message to
// whatever the page has set, whether it set it before or after this script ran. A page that
// wraps the current deliver and later puts it back keeps working too.
(() => {
  const ipc = window.vexilIpc;
  const key = Symbol.for('vexil.shellInvoke');
  if (!ipc || typeof ipc.post !== 'function' || ipc[key]) return;

  const pending = new Map();
  let nextId = -1;

  const answerOwn = (msg) => {
    if (!msg || msg.type !== 'answer' || !pending.has(msg.id)) return false;
    const call = pending.get(msg.id);
    pending.delete(msg.id);
    if (msg.ok) call.resolve(msg.value);
    else call.reject(msg.error);
    return true;
  };

  // One router per page deliverer, so that a deliverer the page saved earlier still reaches
  // the one that was current then, and never loops back to a later one.
  const routes = new Map();
  const routeTo = new WeakMap();
  const routerFor = (pageDeliver) => {
    let route = routes.get(pageDeliver);
    if (!route) {
      route = (message) => {
        const msg = typeof message === 'string' ? JSON.parse(message) : message;
        if (answerOwn(msg)) return undefined;
        return typeof pageDeliver === 'function' ? pageDeliver(message) : undefined;
      };
      routes.set(pageDeliver, route);
      routeTo.set(route, pageDeliver);
    }
    return route;
  };

  let pageDeliver = typeof ipc.deliver === 'function' ? ipc.deliver : undefined;
  try {
    Object.defineProperty(ipc, 'deliver', {
      configurable: false,
      enumerable: true,
      get: () => routerFor(pageDeliver),
      set: (fn) => {
        pageDeliver = routeTo.has(fn) ? routeTo.get(fn) : fn;
      },
    });
  } catch {
    return; // deliver is fixed already: the helper cannot receive answers
  }

  const invoke = (cmd, args) =>
    new Promise((resolve, reject) => {
      const id = nextId--;
      pending.set(id, { resolve, reject });
      try {
        // Lone surrogates travel as U+FFFD: the shell cannot read them in JSON text.
        ipc.post(
          JSON.stringify({ type: 'invoke', id, cmd, args }, (_k, v) =>
            typeof v === 'string' ? v.toWellFormed() : v,
          ),
        );
      } catch (err) {
        pending.delete(id);
        reject(err);
      }
    });
  Object.defineProperty(ipc, key, { value: invoke });
})();

// The page's one client of the shell's message protocol. The shell runs it at document start,
// before any script of the page, as installVexilIpc(<window label>, <script message handler>),
// and the page bridge and the shell's own page scripts all call through window.vexilIpc. It owns
// the calls waiting for their answers, the event handlers and the channels of the page; native
// code hands every message to deliver(), or several at once to deliverAll().
function installVexilIpc(label, handler) {
  // Captured now, so that a page replacing window.webkit later cannot redirect posts.
  const postMessage = handler.postMessage.bind(handler);
  const pending = new Map();
  const handlers = new Map();
  const channels = new Map();
  // Calls, handlers and channels are numbered up from a random base, so that no other document
  // of this window uses the same numbers: what the shell still sends for the document before a
  // reload matches nothing here and is dropped. Base and count stay safe integers.
  let nextId = Math.floor(Math.random() * 2 ** 31) * 2 ** 21 + 1;

  // A lone surrogate (a string cut inside an emoji) is not valid JSON text for the shell, which
  // could then not answer the call at all; it travels as U+FFFD instead.
  const wellFormed = (_key, value) => (typeof value === 'string' ? value.toWellFormed() : value);

  const post = (text) => postMessage(String(text));

  const invoke = (cmd, args = {}) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      try {
        post(JSON.stringify({ type: 'invoke', id, cmd, args }, wellFormed));
      } catch (err) {
        pending.delete(id);
        reject(err);
      }
    });

  // The number under which native code addresses an event listener's handler.
  const addHandler = (fn) => {
    const id = nextId++;
    handlers.set(id, fn);
    return id;
  };

  const removeHandler = (id) => {
    handlers.delete(id);
  };

  const openChannel = (onMessage) => {
    const id = nextId++;
    channels.set(id, onMessage);
    return { id, close: () => channels.delete(id) };
  };

  // Messages for numbers this document never gave out (a document before it made them) are
  // dropped.
  const deliver = (message) => {
    const msg = typeof message === 'string' ? JSON.parse(message) : message;
    if (msg.type === 'answer') {
      const call = pending.get(msg.id);
      if (!call) return;
      pending.delete(msg.id);
      if (msg.ok) call.resolve(msg.value);
      else call.reject(msg.error);
    } else if (msg.type === 'event') {
      const fn = handlers.get(msg.listener);
      if (fn) fn({ event: msg.event, id: msg.listener, payload: msg.payload });
    } else if (msg.type === 'channel') {
      const onMessage = channels.get(msg.channel);
      if (onMessage) onMessage(msg.message);
    }
  };

  // The messages that native code gathered for this page in one turn of its loop, in order and
  // each as if it had come on its own: what one queues (the page's render of the state it set,
  // the code that awaited an answer) runs before the next is handed over. A handler that throws
  // stops none of the others, and its error is still reported as uncaught.
  const deliverInTurn = async (messages) => {
    for (const message of messages) {
      try {
        deliver(message);
      } catch (err) {
        reportError(err);
      }
      await null;
    }
  };
  // Returns nothing: the value of the shell's script goes back to it, and a promise cannot.
  const deliverAll = (messages) => void deliverInTurn(messages);

  // Neither the object nor the global can be replaced or extended by the page.
  Object.defineProperty(window, 'vexilIpc', {
    value: Object.freeze({
      label,
      post,
      invoke,
      addHandler,
      removeHandler,
      openChannel,
      deliver,
      deliverAll,
    }),
    enumerable: true,
  });
}

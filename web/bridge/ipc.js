// The page side of the shell's wire protocol: numbered invokes answered exactly once,
// event listeners addressed by a handler number, and channels for streamed messages.

const pending = new Map();
const handlers = new Map();
const channels = new Map();
let nextId = 1;

function shell() {
  return typeof window !== 'undefined' ? window.vexilIpc : undefined;
}

// A lone surrogate (a string cut inside an emoji) is not valid JSON text for the shell, which
// could then not answer the call at all; it travels as U+FFFD instead.
export function wellFormed(_key, value) {
  return typeof value === 'string' ? value.toWellFormed() : value;
}

function deliver(message) {
  const msg = typeof message === 'string' ? JSON.parse(message) : message;
  if (msg.type === 'answer') {
    const call = pending.get(msg.id);
    if (!call) return;
    pending.delete(msg.id);
    if (msg.ok) call.resolve(msg.value);
    else call.reject(msg.error);
  } else if (msg.type === 'event') {
    const handler = handlers.get(msg.listener);
    if (handler) handler({ event: msg.event, id: msg.listener, payload: msg.payload });
  } else if (msg.type === 'channel') {
    const onMessage = channels.get(msg.channel);
    if (onMessage) onMessage(msg.message);
  }
}

function install() {
  const ipc = shell();
  if (ipc && ipc.deliver !== deliver) ipc.deliver = deliver;
  return ipc;
}

export function isInShell() {
  return shell() !== undefined;
}

export function invoke(cmd, args = {}) {
  const ipc = install();
  if (!ipc) return Promise.reject(new Error('not running inside the shell'));
  const id = nextId++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    try {
      ipc.post(JSON.stringify({ type: 'invoke', id, cmd, args }, wellFormed));
    } catch (err) {
      pending.delete(id);
      reject(err);
    }
  });
}

export function transformCallback(handler) {
  const id = nextId++;
  handlers.set(id, handler);
  return id;
}

export function dropCallback(id) {
  handlers.delete(id);
}

export function openChannel(onMessage) {
  const id = nextId++;
  channels.set(id, onMessage);
  return { id, close: () => channels.delete(id) };
}

export function windowLabel() {
  return shell()?.label;
}

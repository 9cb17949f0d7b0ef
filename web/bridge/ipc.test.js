import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import clientSource from '../../vexil/src/core/ipc_client.js?raw';
import { invoke } from './ipc.js';
import { listen } from './event.js';

// The shell's page client, installed as the shell does, over a transport that keeps the posts.
const posted = [];
beforeAll(() => {
  const handler = { postMessage: (text) => posted.push(JSON.parse(text)) };
  new Function('handler', `${clientSource}\ninstallVexilIpc('main', handler);`)(handler);
});
beforeEach(() => {
  posted.length = 0;
});

const answer = (id, value) => window.vexilIpc.deliver({ type: 'answer', id, ok: true, value });

describe('invoke', () => {
  it('posts well-formed JSON text even for strings cut inside a surrogate pair', async () => {
    const answered = invoke('send_task_update', {
      taskName: '写代码🍅'.slice(0, 4),
      note: 'ok 🍅',
    });
    expect(posted[0].args).toEqual({ taskName: '写代码\ufffd', note: 'ok 🍅' });
    answer(posted[0].id, null);
    await expect(answered).resolves.toBeNull();
  });
});

describe('listen', () => {
  it('hands events to the handler under its number until unlistened', async () => {
    const heard = [];
    const listening = listen('tick', (e) => heard.push(e));
    const [request] = posted;
    expect(request.cmd).toBe('plugin:event|listen');
    answer(request.id, null);
    const unlisten = await listening;

    const handler = request.args.handler;
    window.vexilIpc.deliver({ type: 'event', listener: handler, event: 'tick', payload: 5 });
    expect(heard).toEqual([{ event: 'tick', id: handler, payload: 5 }]);

    const removed = unlisten();
    expect(posted[1]).toMatchObject({
      cmd: 'plugin:event|unlisten',
      args: { event: 'tick', eventId: handler },
    });
    window.vexilIpc.deliver({ type: 'event', listener: handler, event: 'tick', payload: 6 });
    expect(heard).toHaveLength(1);
    answer(posted[1].id, null);
    await removed;
  });

  it('drops the handler when the shell refuses the listener', async () => {
    const heard = [];
    const listening = listen('tick', (e) => heard.push(e));
    const [request] = posted;
    window.vexilIpc.deliver({ type: 'answer', id: request.id, ok: false, error: 'not allowed' });
    await expect(listening).rejects.toBe('not allowed');
    window.vexilIpc.deliver({ type: 'event', listener: request.args.handler, payload: 1 });
    expect(heard).toEqual([]);
  });
});

describe('deliverAll', () => {
  it('hands over every message in order, past a handler that throws, whose error is still reported', async () => {
    const heard = [];
    const first = window.vexilIpc.addHandler((e) => heard.push(e.payload));
    const broken = window.vexilIpc.addHandler(() => {
      throw new Error('broken handler');
    });
    const answered = invoke('greet', {});
    const reported = [];
    globalThis.reportError = (err) => reported.push(err.message);

    window.vexilIpc.deliverAll([
      { type: 'event', listener: first, event: 'update-time', payload: 1 },
      { type: 'event', listener: broken, event: 'update-time', payload: 1 },
      { type: 'event', listener: first, event: 'update-time', payload: 2 },
      { type: 'answer', id: posted[0].id, ok: true, value: 'hi' },
    ]);
    await new Promise((resolve) => setTimeout(resolve));
    delete globalThis.reportError;
    expect(heard).toEqual([1, 2]);
    expect(reported).toEqual(['broken handler']);
    await expect(answered).resolves.toBe('hi');
  });

  it('lets what each message queues run before the next, as separate deliveries would', async () => {
    const seen = [];
    const handler = window.vexilIpc.addHandler((e) => {
      queueMicrotask(() => seen.push(`reaction ${e.payload}`));
      seen.push(`event ${e.payload}`);
    });
    window.vexilIpc.deliverAll([
      { type: 'event', listener: handler, event: 'update-time', payload: 1 },
      { type: 'event', listener: handler, event: 'update-time', payload: 2 },
    ]);
    await new Promise((resolve) => setTimeout(resolve));
    expect(seen).toEqual(['event 1', 'reaction 1', 'event 2', 'reaction 2']);
  });
});

describe('numbers across documents', () => {
  // Each install is a new document of the window, as after a reload.
  const install = () => {
    const sent = [];
    const win = {};
    new Function('window', 'handler', `${clientSource}\ninstallVexilIpc('main', handler);`)(win, {
      postMessage: (text) => sent.push(JSON.parse(text)),
    });
    return { ipc: win.vexilIpc, sent };
  };

  it('gives no number that the document before gave out, so its replies reach nothing', async () => {
    const before = install();
    const after = install();
    before.ipc.invoke('hold');
    const oldHandler = before.ipc.addHandler(() => {});
    const oldChannel = before.ipc.openChannel(() => {}).id;
    const answered = after.ipc.invoke('hold');
    const heard = [];
    const handler = after.ipc.addHandler((e) => heard.push(e.payload));
    after.ipc.openChannel((m) => heard.push(m));
    const used = new Set([before.sent[0].id, oldHandler, oldChannel]);
    expect([after.sent[0].id, handler].filter((n) => used.has(n))).toEqual([]);

    // What the shell still sends for the document before.
    after.ipc.deliver({ type: 'answer', id: before.sent[0].id, ok: true, value: 'old' });
    after.ipc.deliver({ type: 'event', listener: oldHandler, event: 'tick', payload: 'old' });
    after.ipc.deliver({ type: 'channel', channel: oldChannel, message: 'old' });
    after.ipc.deliver({ type: 'answer', id: after.sent[0].id, ok: true, value: 'new' });
    await expect(answered).resolves.toBe('new');
    expect(heard).toEqual([]);
    expect(Number.isSafeInteger(after.sent[0].id)).toBe(true);
  });
});

import { afterEach, describe, expect, it } from 'vitest';
import { invoke } from './ipc.js';

describe('invoke', () => {
  afterEach(() => {
    delete window.vexilIpc;
  });

  it('posts well-formed JSON text even for strings cut inside a surrogate pair', async () => {
    const posted = [];
    window.vexilIpc = { label: 'main', post: (text) => posted.push(text) };
    const answered = invoke('send_task_update', {
      taskName: '写代码🍅'.slice(0, 4),
      note: 'ok 🍅',
    });
    const message = JSON.parse(posted[0]);
    // What the shell's JSON reader sees: no escaped lone surrogate left in the text.
    expect(posted[0]).not.toMatch(/\\ud[89a-f][0-9a-f]{2}/i);
    expect(message.args).toEqual({ taskName: '写代码\ufffd', note: 'ok 🍅' });
    window.vexilIpc.deliver({ type: 'answer', id: message.id, ok: true, value: null });
    await expect(answered).resolves.toBeNull();
  });
});

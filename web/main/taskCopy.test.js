import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createTaskCopy } from './taskCopy.js';

// The shell's write, answered by the test: every call is kept with its own settle functions.
function fakeWrites() {
  const calls = [];
  const write = vi.fn(
    (generation, text) =>
      new Promise((resolve, reject) => calls.push({ generation, text, resolve, reject })),
  );
  return { write, calls };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function setup() {
  const { write, calls } = fakeWrites();
  const onFailed = vi.fn();
  const copy = createTaskCopy({ write, onFailed });
  const written = () => calls.map((c) => c.generation);
  return { copy, calls, onFailed, written };
}

describe('the copy', () => {
  it('writes a change at once and one write at a time, the newest text after it', async () => {
    const { copy, calls, written } = setup();
    copy.saved(1, 'a');
    copy.saved(2, 'b');
    copy.saved(3, 'c');
    expect(written()).toEqual([1]);
    calls[0].resolve(null);
    await settle();
    expect(calls.map((c) => c.text)).toEqual(['a', 'c']);
    calls[1].resolve(null);
    await settle();
    expect(copy.state()).toEqual({ behind: false, failing: false });
  });

  it("writes a countdown's ticks within a minute, and at once with the next other change", async () => {
    const { copy, calls, written } = setup();
    copy.saved(1, 'start');
    calls[0].resolve(null);
    await settle();
    for (let g = 2; g <= 40; g += 1) {
      copy.saved(g, `tick ${g}`, { tick: true });
      await vi.advanceTimersByTimeAsync(1000);
    }
    expect(written()).toEqual([1]);
    for (let g = 41; g <= 61; g += 1) {
      copy.saved(g, `tick ${g}`, { tick: true });
      await vi.advanceTimersByTimeAsync(1000);
    }
    // Due a minute after the first tick that left the copy behind.
    expect(written()).toEqual([1, 61]);
    calls[1].resolve(null);
    await settle();
    copy.saved(62, 'pause');
    expect(written()).toEqual([1, 61, 62]);
    calls[2].resolve(null);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(written()).toEqual([1, 61, 62]);
  });

  it('tells once per series of failed writes and tries again every 30 s and at each change', async () => {
    const { copy, calls, onFailed, written } = setup();
    copy.saved(1, 'a');
    calls[0].reject('cannot write the copy /d/quadrantTasks.copy: No space left on device');
    await settle();
    expect(onFailed).toHaveBeenCalledTimes(1);
    expect(onFailed.mock.calls[0][0].message).toMatch(/No space left on device$/);

    // Nothing changes: the copy is tried again every 30 s.
    await vi.advanceTimersByTimeAsync(30_000);
    expect(written()).toEqual([1, 1]);
    calls[1].reject('still full');
    await settle();

    // A change is tried at once; ticks wait for the retry.
    copy.saved(2, 'b');
    expect(written()).toEqual([1, 1, 2]);
    calls[2].reject('still full');
    await settle();
    copy.saved(3, 'tick', { tick: true });
    await vi.advanceTimersByTimeAsync(29_000);
    expect(written()).toEqual([1, 1, 2]);
    expect(onFailed).toHaveBeenCalledTimes(1);

    // Room again: the retry writes the newest text and ends the series.
    await vi.advanceTimersByTimeAsync(1000);
    expect(calls.at(-1)).toMatchObject({ generation: 3, text: 'tick' });
    calls.at(-1).resolve(null);
    await settle();
    expect(copy.state()).toEqual({ behind: false, failing: false });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(written()).toEqual([1, 1, 2, 3]);

    copy.saved(4, 'd');
    calls.at(-1).reject(new Error('I/O error'));
    await settle();
    expect(onFailed).toHaveBeenCalledTimes(2);
  });

  it('counts a write that throws as a failed one', async () => {
    const onFailed = vi.fn();
    const copy = createTaskCopy({
      write: () => {
        throw new Error('not running inside the shell');
      },
      onFailed,
    });
    copy.saved(1, 'a');
    await settle();
    expect(onFailed).toHaveBeenCalledWith(new Error('not running inside the shell'));
  });
});

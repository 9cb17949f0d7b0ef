import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useTextTimer } from './useTextTimer.js';
import { fakeShell } from '../../testing/fakeShell.js';

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const timer = (shell = fakeShell()) => useTextTimer({ name: 'AutoTimer', shell });

describe('text timer', () => {
  // Events in order → the time shown after each; the page never counts by itself.
  it.each([
    [
      'a running time update shows its time and stays there',
      [['time', { isRunning: true, timeLeft: 1499 }]],
      [1499],
    ],
    [
      'a task update after 24:59 shows 25:00',
      [
        ['time', { isRunning: true, timeLeft: 1499 }],
        ['task', { autoStart: true }],
      ],
      [1499, 1500],
    ],
    [
      'a running state alone leaves the text',
      [
        ['time', { isRunning: false, timeLeft: 61 }],
        ['time', { isRunning: true }],
      ],
      [61, 61],
    ],
  ])('%s', (_, events, times) => {
    const t = timer();
    const seen = events.map(([event, payload]) => {
      (event === 'task' ? t.onUpdateTask : t.onUpdateTime)({ payload });
      vi.advanceTimersByTime(5000);
      return t.timeLeft.value;
    });
    expect(seen).toEqual(times);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('a click asks the shell to close; a failure goes to the console', async () => {
    const shell = fakeShell({ answers: { close_window: () => Promise.reject('gone') } });
    const t = timer(shell);
    await t.closeTimerWindow();
    expect(shell.calls).toEqual([['close_window', {}]]);
    expect(console.error).toHaveBeenCalledWith('Failed to close window:', 'gone');
  });

  it('listens to update-time, then update-task, and names itself on the console', async () => {
    const shell = fakeShell();
    const t = timer(shell);
    await t.setUp();
    t.tearDown();
    expect(shell.calls).toEqual([
      ['listen', 'update-time'],
      ['listen', 'update-task'],
      ['unlisten', 'update-time'],
      ['unlisten', 'update-task'],
    ]);
    expect(console.log).toHaveBeenCalledWith('AutoTimer mounted, setting up event listeners...');
    expect(console.log).toHaveBeenCalledWith('AutoTimer unmounted, cleaned up event listeners');
  });
});

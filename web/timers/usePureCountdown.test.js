import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePureCountdown } from './usePureCountdown.js';
import { fakeShell } from '../testing/fakeShell.js';

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const counting = (c) => c.localTimer.value !== null;

describe('pure countdown events', () => {
  // [case, counting before at 1000 s, event, payload, time after, counting after]
  const cases = [
    ['a bare start counts from 25:00', false, 'task', { autoStart: true }, 1500, true],
    ['a task update without autoStart resets and keeps counting', true, 'task', {}, 1500, true],
    ['a task update without autoStart resets and stays stopped', false, 'task', {}, 1500, false],
    ['a stopped time update', true, 'time', { isRunning: false, timeLeft: 1200 }, 1200, false],
    ['a running time update', false, 'time', { isRunning: true, timeLeft: 1200 }, 1200, true],
    ['a time alone', true, 'time', { timeLeft: 300 }, 300, true],
  ];
  it.each(cases)('%s', (_, before, event, payload, time, after) => {
    const c = usePureCountdown({ shell: fakeShell() });
    c.timeLeft.value = 1000;
    if (before) c.onUpdateTime({ payload: { isRunning: true } });
    (event === 'task' ? c.onUpdateTask : c.onUpdateTime)({ payload });
    expect([c.timeLeft.value, counting(c)]).toEqual([time, after]);
    vi.advanceTimersByTime(2000);
    expect(c.timeLeft.value).toBe(after ? time - 2 : time);
  });

  it('shows one fifth of the ring at 20:00', () => {
    const c = usePureCountdown({ shell: fakeShell() });
    c.onUpdateTime({ payload: { isRunning: false, timeLeft: 1200 } });
    expect(c.progressPercent.value).toBeCloseTo(20, 10);
  });

  it('goes back to 25:00 and stops at the tick after 0, without a notice', () => {
    const alert = vi.fn();
    vi.stubGlobal('alert', alert);
    const c = usePureCountdown({ shell: fakeShell() });
    c.onUpdateTime({ payload: { isRunning: true, timeLeft: 0 } });
    vi.advanceTimersByTime(1000);
    expect([c.timeLeft.value, counting(c)]).toEqual([1500, false]);
    expect(alert).not.toHaveBeenCalled();
    vi.unstubAllGlobals();
  });

  it('listens to update-time first; a refusal ends there', async () => {
    const shell = fakeShell({ failing: ['listen update-time'] });
    const c = usePureCountdown({ shell });
    await expect(c.setUp()).rejects.toThrow('refused');
    expect(shell.calls).toEqual([['listen', 'update-time']]);
  });
});

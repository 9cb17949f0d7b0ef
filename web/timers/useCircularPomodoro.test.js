import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useCircularPomodoro } from './useCircularPomodoro.js';
import { RING_CIRCUMFERENCE } from './shared/ringProgress.js';
import { fakeShell } from '../testing/fakeShell.js';

let alert;
beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  alert = vi.fn();
  vi.stubGlobal('alert', alert);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function ring(shellOptions) {
  const shell = fakeShell({ label: 'pomodoro', ...shellOptions });
  return { ring: useCircularPomodoro({ shell }), shell };
}

// What the page shows, and whether an interval is counting.
const shown = (r) => ({
  time: r.timeLeft.value,
  running: r.isRunning.value,
  name: r.taskName.value,
  counting: r.localTimer.value !== null,
});

describe('progress ring', () => {
  it.each([
    [1500, 0, RING_CIRCUMFERENCE],
    [1200, 20, RING_CIRCUMFERENCE * 0.8],
    [750, 50, RING_CIRCUMFERENCE / 2],
    [0, 100, 0],
  ])('at %i s left: %d %% passed, dash offset %f', (left, percent, offset) => {
    const { ring: r } = ring();
    r.timeLeft.value = left;
    expect(r.progressPercent.value).toBeCloseTo(percent, 10);
    expect(r.circleStyle.value.strokeDasharray).toBeCloseTo(408.407, 3);
    expect(r.circleStyle.value.strokeDashoffset).toBeCloseTo(offset, 10);
  });
});

describe('update-task', () => {
  // [case, state before, payload, shown after]
  const cases = [
    [
      'a bare start keeps the last name and counts from 25:00',
      { name: '写周报', time: 900, running: false },
      { autoStart: true },
      { time: 1500, running: true, name: '写周报', counting: true },
    ],
    [
      "the floating clock's state (no autoStart) still restarts and counts",
      { name: '工作任务', time: 1200, running: false },
      { isRunning: false, taskName: '读书', timeLeft: 600 },
      { time: 1500, running: true, name: '读书', counting: true },
    ],
    [
      'the full variant takes the name, not the time',
      { name: '工作任务', time: 1500, running: false },
      { autoStart: true, isRunning: true, taskName: 'B', timeLeft: 1499 },
      { time: 1500, running: true, name: 'B', counting: true },
    ],
    [
      'an empty name keeps the shown one',
      { name: '写周报', time: 10, running: false },
      { autoStart: true, taskName: '' },
      { time: 1500, running: true, name: '写周报', counting: true },
    ],
    [
      'an explicit false autoStart resets without starting',
      { name: '工作任务', time: 10, running: false },
      { autoStart: false },
      { time: 1500, running: false, name: '工作任务', counting: false },
    ],
  ];
  it.each(cases)('%s', (_, before, payload, after) => {
    const { ring: r } = ring();
    r.taskName.value = before.name;
    r.timeLeft.value = before.time;
    r.onUpdateTask({ payload });
    expect(shown(r)).toEqual(after);
    if (after.counting) {
      vi.advanceTimersByTime(3000);
      expect(r.timeLeft.value).toBe(1497);
    }
  });

  it('restarts a countdown that runs, keeping a single interval', () => {
    const { ring: r } = ring();
    r.onUpdateTask({ payload: { autoStart: true } });
    vi.advanceTimersByTime(10_500);
    r.onUpdateTask({ payload: { autoStart: true } });
    vi.advanceTimersByTime(2000);
    expect(r.timeLeft.value).toBe(1498);
    expect(vi.getTimerCount()).toBe(1);
  });
});

describe('update-time', () => {
  // [case, counting before, payload, shown after]
  const cases = [
    ['starts a stopped ring', false, { isRunning: true, timeLeft: 600 }, 600, true],
    ['stops a counting ring', true, { isRunning: false, timeLeft: 1200 }, 1200, false],
    ['a time alone leaves the running state', true, { timeLeft: 42 }, 42, true],
    ['a running state alone leaves the time', false, { isRunning: true }, 1500, true],
  ];
  it.each(cases)('%s', (_, countingBefore, payload, time, running) => {
    const { ring: r } = ring();
    if (countingBefore) r.toggleLocalTimer();
    r.onUpdateTime({ payload });
    expect(shown(r)).toMatchObject({ time, running, counting: running });
  });

  it('a true running state while counting keeps the one-second rhythm', () => {
    const { ring: r } = ring();
    r.toggleLocalTimer();
    vi.advanceTimersByTime(700);
    r.onUpdateTime({ payload: { isRunning: true } });
    vi.advanceTimersByTime(300);
    expect(r.timeLeft.value).toBe(1499);
  });
});

describe('local countdown', () => {
  it('at 0 goes back to 25:00, stops and raises the completion notice', () => {
    const { ring: r } = ring();
    r.onUpdateTime({ payload: { isRunning: true, timeLeft: 1 } });
    vi.advanceTimersByTime(1000);
    expect(r.timeLeft.value).toBe(0);
    expect(alert).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1000);
    expect(shown(r)).toEqual({ time: 1500, running: false, name: '工作任务', counting: false });
    expect(alert).toHaveBeenCalledWith('任务"工作任务"的番茄时间完成！');
    vi.advanceTimersByTime(5000);
    expect(r.timeLeft.value).toBe(1500);
  });

  it('start/pause flips the countdown and sends nothing', () => {
    const { ring: r, shell } = ring();
    r.toggleLocalTimer();
    vi.advanceTimersByTime(2000);
    r.toggleLocalTimer();
    vi.advanceTimersByTime(2000);
    expect(shown(r)).toMatchObject({ time: 1498, running: false, counting: false });
    expect(shell.calls).toEqual([]);
  });
});

describe('native commands', () => {
  it('the pin changes its state only once the shell has answered', async () => {
    let answer;
    const pinned = () => new Promise((resolve) => (answer = resolve));
    const { ring: r, shell } = ring({ answers: { set_always_on_top: pinned } });
    const pinning = r.toggleAlwaysOnTop();
    expect(shell.calls).toEqual([['set_always_on_top', { alwaysOnTop: false }]]);
    expect(r.alwaysOnTop.value).toBe(true);
    answer(null);
    await pinning;
    expect(r.alwaysOnTop.value).toBe(false);
  });

  it.each([
    ['toggleAlwaysOnTop', 'set_always_on_top', 'Failed to toggle always on top:'],
    ['closeTimerWindow', 'close_window', 'Failed to close window:'],
    ['dragTimerWindow', 'start_dragging', 'Failed to start dragging:'],
  ])('%s reports a failure on the console and changes nothing', async (action, cmd, line) => {
    const { ring: r, shell } = ring({ answers: { [cmd]: () => Promise.reject('refused') } });
    await r[action]();
    expect(shell.calls.map(([sent]) => sent)).toEqual([cmd]);
    expect(console.error).toHaveBeenCalledWith(line, 'refused');
    expect(r.alwaysOnTop.value).toBe(true);
  });
});

describe('mounting', () => {
  it('listens to update-task, then update-time; a refusal ends there', async () => {
    const { ring: r, shell } = ring({ failing: ['listen update-task'] });
    await expect(r.setUp()).rejects.toThrow('refused');
    expect(shell.calls).toEqual([['listen', 'update-task']]);
    expect(shown(r)).toEqual({ time: 1500, running: false, name: '工作任务', counting: false });
  });

  it('stops its countdown and both listeners when unmounted', async () => {
    const { ring: r, shell } = ring();
    await r.setUp();
    expect(shell.listeners).toEqual({
      'update-task': r.onUpdateTask,
      'update-time': r.onUpdateTime,
    });
    r.toggleLocalTimer();
    r.tearDown();
    expect(shell.calls).toEqual([
      ['listen', 'update-task'],
      ['listen', 'update-time'],
      ['unlisten', 'update-task'],
      ['unlisten', 'update-time'],
    ]);
    expect(vi.getTimerCount()).toBe(0);
  });
});

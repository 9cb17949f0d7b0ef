import { describe, expect, it, vi } from 'vitest';
import { useFloatingClock } from './useFloatingClock.js';
import { fakeShell } from '../testing/fakeShell.js';
import { useFakeTimersAndQuietConsole } from '../testing/quietConsole.js';

function setup(options) {
  const shell = fakeShell(options);
  const clock = useFloatingClock({ shell });
  const time = (payload) => clock.onUpdateTime({ event: 'update-time', payload });
  const task = (payload) => clock.onUpdateTask({ event: 'update-task', payload });
  const state = () => [clock.taskName.value, clock.timeLeft.value, clock.isRunning.value];
  return { shell, clock, time, task, state };
}

const spies = useFakeTimersAndQuietConsole();

const seconds = (n) => vi.advanceTimersByTime(n * 1000);
const wrote = (line) => spies.log.mock.calls.some(([first]) => first === line);

describe('events', () => {
  it.each([
    { payload: { isRunning: false, timeLeft: 1500 }, after: ['', 1500, false] },
    { payload: { isRunning: true, timeLeft: 1500 }, after: ['写报告', 1500, true] },
    { payload: { isRunning: false, timeLeft: 1499 }, after: ['写报告', 1499, false] },
    { payload: { timeLeft: 1500 }, after: ['写报告', 1500, true] },
    { payload: { isRunning: false }, after: ['写报告', 1200, false] },
  ])('update-time $payload leaves $after', ({ payload, after }) => {
    const { task, time, state } = setup();
    task({ isRunning: true, taskName: '写报告', timeLeft: 1200 });
    time(payload);
    expect(state()).toEqual(after);
  });

  it.each([
    { payload: { taskName: '', timeLeft: 900 }, after: ['写报告', 900, true] },
    { payload: { autoStart: true }, after: ['写报告', 1200, true] },
    {
      payload: { isRunning: false, taskName: 'next', timeLeft: 1500 },
      after: ['next', 1500, false],
    },
  ])('update-task $payload leaves $after', ({ payload, after }) => {
    const { task, state } = setup();
    task({ isRunning: true, taskName: '写报告', timeLeft: 1200 });
    task(payload);
    expect(state()).toEqual(after);
  });

  it('counts down once a second between events, however many copies arrive', () => {
    const { time, state } = setup();
    for (let i = 0; i < 5; i++) time({ isRunning: true, timeLeft: 1300 });
    seconds(3);
    expect(state()).toEqual(['', 1297, true]);
    // Each copy restarts the count: the next tick falls a second after the latest.
    vi.advanceTimersByTime(600);
    time({ isRunning: true, timeLeft: 1296 });
    vi.advanceTimersByTime(900);
    expect(state()[1]).toBe(1296);
    vi.advanceTimersByTime(100);
    expect(state()[1]).toBe(1295);
  });

  it('stops at 00:00 and shows the start state until told otherwise', () => {
    const { time, state } = setup();
    time({ isRunning: true, timeLeft: 2 });
    seconds(3);
    expect(state()).toEqual(['', 0, false]);
    expect(wrote('🟡 Local timer completed, set isRunning to false')).toBe(true);
    seconds(5);
    expect(state()).toEqual(['', 0, false]);
  });
});

describe('the start/pause button', () => {
  it('ignores the running state of events until 500 ms after its answer', async () => {
    const { clock, shell, time, state } = setup();
    time({ isRunning: true, timeLeft: 1500 });
    seconds(5);
    const toggled = clock.toggleFloatingTimer();
    expect(state()).toEqual(['', 1495, false]);
    expect(shell.calls.at(-1)).toEqual(['toggle_pomodoro_timer']);
    await toggled;
    vi.advanceTimersByTime(200);
    time({ isRunning: true, timeLeft: 1490 });
    expect(state()).toEqual(['', 1490, false]);
    expect(wrote('🟢 Ignoring update-time event while toggling')).toBe(true);
    // A second click within the guard changes nothing.
    await clock.toggleFloatingTimer();
    expect(wrote('🔵 Already toggling, ignoring duplicate click')).toBe(true);
    expect(shell.calls.filter(([cmd]) => cmd === 'toggle_pomodoro_timer')).toHaveLength(1);
    vi.advanceTimersByTime(300);
    expect(wrote('🔵 Reset isToggling flag')).toBe(true);
    time({ isRunning: true, timeLeft: 1489 });
    expect(state()).toEqual(['', 1489, true]);
  });

  it('at 00:00 starts again from 25:00', async () => {
    const { clock, time, state } = setup();
    time({ isRunning: false, timeLeft: 0 });
    await clock.toggleFloatingTimer();
    seconds(2);
    expect(state()).toEqual(['', 1498, true]);
  });

  it('keeps its local change when the command fails, and ends the guard at once', async () => {
    const { clock, time, state } = setup({ failing: ['toggle_pomodoro_timer'] });
    await clock.toggleFloatingTimer();
    expect(spies.error).toHaveBeenCalledWith('🔴 Failed to toggle timer:', expect.any(Error));
    expect(state()).toEqual(['', 1500, true]);
    time({ isRunning: false, timeLeft: 1400 });
    expect(state()).toEqual(['', 1400, false]);
  });
});

describe('the window', () => {
  it('the × hides it and the countdown goes on', async () => {
    const { clock, shell, time, state } = setup();
    time({ isRunning: true, timeLeft: 1000 });
    await clock.closeFloatingWindow();
    expect(shell.calls.at(-1)).toEqual(['window.hide']);
    expect(wrote('🔴 Window hidden successfully')).toBe(true);
    seconds(10);
    expect(state()).toEqual(['', 990, true]);
  });

  it.each([
    { failing: [], lines: [] },
    { failing: ['window.startDragging'], lines: ['Failed to start dragging:'] },
  ])('a press starts dragging (failing: $failing)', async ({ failing, lines }) => {
    const { clock, shell } = setup({ failing });
    await clock.startWindowDrag();
    expect(shell.calls).toEqual([['window.startDragging']]);
    expect(spies.error.mock.calls.map(([line]) => line)).toEqual(lines);
  });

  it('registers update-time, then update-task; a refused first one ends the step', async () => {
    const ok = setup();
    await ok.clock.mount();
    expect(ok.shell.calls).toEqual([
      ['listen', 'update-time'],
      ['listen', 'update-task'],
    ]);
    const refused = setup({ failing: ['listen update-time'] });
    await expect(refused.clock.mount()).rejects.toThrow('refused');
    expect(refused.shell.calls).toEqual([['listen', 'update-time']]);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createSteadyTimers } from '../shared/steadyTimers.js';
import { fakeShell } from '../testing/fakeShell.js';
import { timerPage } from '../testing/timerPage.js';

const START = Date.UTC(2026, 3, 14, 8, 0, 0, 250);

// Two tasks in the first quadrant and one in the third; `late` makes every timer fire that
// many milliseconds after it was due.
function setup({ inShell = true, failing = [], late = 0 } = {}) {
  const shell = fakeShell({ inShell, failing });
  const timers = createSteadyTimers(
    late ? { setTimeout: (fn, ms) => setTimeout(fn, ms + late) } : {},
  );
  const texts = { urgentImportant: ['写报告', 'B'], urgentNotImportant: ['C'] };
  const page = timerPage({ shell, texts, timers });
  const [a, b] = page.tasks.value.urgentImportant;
  const sent = () => shell.calls.splice(0);
  return { ...page, shell, a, b, sent };
}

const seconds = (n) => vi.advanceTimersByTime(n * 1000);
const timeUpdate = (timeLeft, isRunning) => ['send_time_update', { timeLeft, isRunning }];

beforeEach(() => {
  vi.useFakeTimers({ now: START });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('sends', () => {
  // `before` brings the page to the moment, `act` makes it; only the sends of `act` count.
  it.each([
    {
      moment: 'a start',
      act: ({ countdowns, a }) => countdowns.toggleTaskTimer('urgentImportant', a),
      expected: [
        ['send_task_update', { taskName: '写报告', timeLeft: 1500, isRunning: true }],
        timeUpdate(1500, true),
      ],
    },
    {
      moment: 'a tick',
      before: ({ countdowns, a }) => countdowns.startTaskTimer(a),
      act: () => seconds(1),
      expected: [timeUpdate(1499, true)],
    },
    {
      moment: 'a pause',
      before: ({ countdowns, a }) => (countdowns.startTaskTimer(a), seconds(3)),
      act: ({ countdowns, a }) => countdowns.toggleTaskTimer('urgentImportant', a),
      expected: [timeUpdate(1500, false)],
    },
    {
      moment: 'a completion',
      before: ({ countdowns, a }) => ((a.timeLeft = 1), countdowns.startTaskTimer(a), seconds(1)),
      act: () => seconds(1),
      expected: [
        timeUpdate(1500, false),
        [
          'dialog.message',
          '任务"写报告"的番茄时间完成！\n本次专注时长：25:00\n累计完成：1个番茄钟',
          { title: '提示' },
        ],
      ],
    },
    {
      moment: 'a stop-all with a task running',
      before: ({ countdowns, a }) => (countdowns.startTaskTimer(a), seconds(2)),
      act: ({ countdowns }) => countdowns.stopAllTasks(),
      expected: [timeUpdate(1498, false)],
    },
    {
      moment: 'a stop-all with the clock off',
      act: ({ countdowns }) => countdowns.stopAllTasks(),
      expected: [],
    },
  ])('$moment', ({ before, act, expected }) => {
    const page = setup();
    before?.(page);
    page.sent();
    act(page);
    expect(page.sent()).toEqual(expected);
  });

  it('sends nothing outside the shell and writes the completion text to the console', () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const { countdowns, a, shell } = setup({ inShell: false });
    a.timeLeft = 1;
    countdowns.startTaskTimer(a);
    seconds(2);
    expect(shell.calls).toEqual([]);
    expect(a.pomodoroCount).toBe(1);
    expect(log).toHaveBeenCalledWith(
      '任务"写报告"的番茄时间完成！\n本次专注时长：25:00\n累计完成：1个番茄钟',
    );
  });

  it('writes failed sends to the console and counts on', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { countdowns, a } = setup({ failing: ['send_task_update', 'send_time_update'] });
    countdowns.startTaskTimer(a);
    seconds(2);
    await vi.advanceTimersByTimeAsync(0);
    expect(a.timeLeft).toBe(1498);
    expect(error.mock.calls.map(([line]) => line)).toEqual([
      'Failed to send task update:',
      'Failed to send time update:',
      'Failed to send time update:',
      'Failed to send time update:',
    ]);
  });
});

describe('a countdown', () => {
  it('shows 00:00 after 1500 s and completes at the next tick, with one record of the run', () => {
    const { countdowns, a, clock } = setup();
    countdowns.startTaskTimer(a);
    seconds(1500);
    expect([a.timeLeft, a.isRunning, clock.clockSeconds]).toEqual([0, true, 0]);
    seconds(1);
    expect(a).toMatchObject({ isRunning: false, timeLeft: 0, timerInterval: null });
    expect(a.pomodoroCount).toBe(1);
    expect(a.totalTimeSpent).toBe(1501);
    expect(a.timeRecords).toEqual([
      {
        startTime: '2026-04-14T08:00:00.250Z',
        endTime: '2026-04-14T08:25:01.250Z',
        duration: 1501,
      },
    ]);
    expect(clock).toMatchObject({ clockRunning: false, clockSeconds: 1500, clockInterval: null });
    expect(countdowns.activeTask.value).toBeNull();
    // The next start begins at 25:00 again.
    countdowns.startTaskTimer(a);
    expect(a.timeLeft).toBe(1500);
  });

  it('records nothing for a pause within the first second', () => {
    const { countdowns, a } = setup();
    countdowns.startTaskTimer(a);
    vi.advanceTimersByTime(999);
    countdowns.pauseTaskTimer(a);
    expect([a.timeRecords, a.totalTimeSpent, a.timeLeft]).toEqual([[], 0, 1500]);
  });

  it('paused at 00:00 counts no pomodoro, and its next start begins at 25:00', () => {
    const { countdowns, a } = setup();
    a.timeLeft = 1;
    countdowns.startTaskTimer(a);
    seconds(1);
    countdowns.pauseTaskTimer(a);
    expect([a.isRunning, a.timeLeft, a.pomodoroCount]).toEqual([false, 0, 0]);
    countdowns.startTaskTimer(a);
    expect(a.timeLeft).toBe(1500);
  });

  it('resumes where it was paused; its completion still names a 25-minute run', () => {
    const { countdowns, a, clock, sent } = setup();
    countdowns.startTaskTimer(a);
    seconds(10);
    countdowns.pauseTaskTimer(a);
    expect([a.timeLeft, clock.clockSeconds, clock.clockRunning]).toEqual([1490, 1500, false]);
    expect(a.timeRecords.map((r) => r.duration)).toEqual([10]);
    sent();
    countdowns.startTaskTimer(a);
    expect(sent()).toEqual([
      ['send_task_update', { taskName: '写报告', timeLeft: 1490, isRunning: true }],
      timeUpdate(1490, true),
    ]);
    seconds(1491);
    expect(a.pomodoroCount).toBe(1);
    expect(sent().at(-1)[1]).toContain('本次专注时长：25:00');
  });

  it('refuses a start while another task runs, and stop-all keeps every remaining time', () => {
    const { countdowns, a, b, clock, sent } = setup();
    countdowns.startTaskTimer(a);
    seconds(5);
    sent();
    countdowns.startTaskTimer(b);
    expect([b.isRunning, countdowns.activeTask.value.id, sent()]).toEqual([false, a.id, []]);
    countdowns.stopAllTasks();
    expect([a.isRunning, a.timeLeft, clock.clockSeconds, clock.clockRunning]).toEqual([
      false,
      1495,
      1495,
      false,
    ]);
    expect(a.timeRecords.map((r) => r.duration)).toEqual([5]);
    seconds(5);
    expect(a.timeLeft).toBe(1495);
  });

  it('keeps to the wall clock when every timer fires 2 ms late', () => {
    const { countdowns, a } = setup({ late: 2 });
    countdowns.startTaskTimer(a);
    seconds(1500);
    const ticks = 1500 - a.timeLeft;
    expect(Math.abs(ticks - 1500)).toBeLessThanOrEqual(1);
  });
});

describe('a run segment', () => {
  // The wall clock is set forward or back during a run (or the machine sleeps through one,
  // which moves it forward too); the countdown's own clock goes on counting seconds.
  it.each([
    ['set forward an hour', 3_600_000],
    ['set back an hour', -3_600_000],
  ])('lasts the seconds counted when the wall clock is %s', (_, jump) => {
    const { countdowns, a } = setup();
    countdowns.startTaskTimer(a);
    seconds(10);
    vi.setSystemTime(Date.now() + jump);
    seconds(17);
    countdowns.pauseTaskTimer(a);
    expect(a.timeRecords).toEqual([
      {
        startTime: new Date(START).toISOString(),
        endTime: new Date(START + 27_000 + jump).toISOString(),
        duration: 27,
      },
    ]);
    expect([a.totalTimeSpent, a.timeLeft]).toEqual([27, 1473]);
  });

  it("keeps the countdown's value at its start with the task, and tells of each tick", () => {
    const noteTick = vi.fn();
    const shell = fakeShell();
    const page = timerPage({ shell, texts: { urgentImportant: ['x'] }, noteTick });
    const [task] = page.tasks.value.urgentImportant;
    task.timeLeft = 600;
    page.countdowns.startTaskTimer(task);
    expect(task.segmentStartTimeLeft).toBe(600);
    expect(noteTick).not.toHaveBeenCalled();
    seconds(3);
    expect(noteTick).toHaveBeenCalledTimes(3);
    page.countdowns.pauseTaskTimer(task);
    expect(noteTick).toHaveBeenCalledTimes(3);
  });
});

describe('recordTimeSegment', () => {
  it.each([
    { ms: 999, duration: null },
    { ms: 1000, duration: 1 },
    { ms: 61_999, duration: 61 },
    { ms: -5000, duration: null },
  ])('a segment of $ms ms records $duration', ({ ms, duration }) => {
    const { countdowns, a } = setup();
    const start = new Date(START);
    countdowns.recordTimeSegment(a, start, new Date(START + ms), ms);
    expect(a.timeRecords.map((r) => r.duration)).toEqual(duration ? [duration] : []);
    expect(a.totalTimeSpent).toBe(duration ?? 0);
  });
});

describe('formatTime', () => {
  it.each([
    [1500, '25:00'],
    [59, '00:59'],
    [0, '00:00'],
    [6000, '100:00'],
  ])('%i s reads %s', (s, text) => {
    expect(setup().countdowns.formatTime(s)).toBe(text);
  });
});

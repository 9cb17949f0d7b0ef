import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createTask } from './taskStore.js';
import { fakeShell } from '../testing/fakeShell.js';
import { timerPage } from '../testing/timerPage.js';

// The clock with its countdowns; `texts` gives each quadrant's tasks, first quadrant first.
function setup(texts = {}) {
  const shell = fakeShell();
  const sent = () => shell.calls.splice(0);
  return { ...timerPage({ shell, texts }), sent };
}

const seconds = (n) => vi.advanceTimersByTime(n * 1000);
const timeUpdate = (timeLeft, isRunning) => ['send_time_update', { timeLeft, isRunning }];

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('a click on the clock', () => {
  it('with no task counts 25:00 down by itself, stays on at 00:00, and goes off there', () => {
    const { clock, corner, sent } = setup();
    corner.toggleClock();
    expect(clock.clockRunning).toBe(true);
    seconds(2);
    expect(sent()).toEqual([
      timeUpdate(1500, true),
      timeUpdate(1499, true),
      timeUpdate(1498, true),
    ]);
    seconds(1500);
    expect([clock.clockSeconds, clock.clockRunning]).toEqual([0, true]);
    sent();
    seconds(3);
    expect(sent()).toEqual([]);
    corner.toggleClock();
    expect([clock.clockSeconds, clock.clockRunning, sent()]).toEqual([
      0,
      false,
      [timeUpdate(0, false)],
    ]);
    corner.toggleClock();
    expect([clock.clockSeconds, sent()]).toEqual([1500, [timeUpdate(1500, true)]]);
  });

  it('with tasks starts the first task of the first non-empty quadrant, then only the task ticks', () => {
    const { tasks, clock, corner, countdowns, sent } = setup({
      notUrgentImportant: ['first', 'second'],
      urgentNotImportant: ['third'],
    });
    const [first] = tasks.value.notUrgentImportant;
    first.timeLeft = 700;
    corner.toggleClock();
    expect(countdowns.activeTask.value).toBe(first);
    expect(sent()).toEqual([
      ['send_task_update', { taskName: 'first', timeLeft: 700, isRunning: true }],
      timeUpdate(700, true),
      timeUpdate(700, true),
    ]);
    seconds(3);
    expect(sent()).toEqual([timeUpdate(699, true), timeUpdate(698, true), timeUpdate(697, true)]);
    expect(clock.clockSeconds).toBe(697);
  });

  it('while a task runs stops it and keeps the shown time; the next click starts the first task', () => {
    const { tasks, clock, corner, countdowns, sent } = setup({ urgentImportant: ['a', 'b'] });
    const [a, b] = tasks.value.urgentImportant;
    countdowns.startTaskTimer(b);
    seconds(4);
    sent();
    corner.toggleClock();
    expect([b.isRunning, clock.clockSeconds, clock.clockRunning]).toEqual([false, 1496, false]);
    expect(sent()).toEqual([timeUpdate(1496, false)]);
    corner.toggleClock();
    expect([a.isRunning, clock.clockSeconds]).toEqual([true, 1500]);
  });

  it('a task started while the clock counts by itself takes the clock over', () => {
    const { tasks, clock, corner, countdowns, sent } = setup();
    corner.toggleClock();
    seconds(10);
    tasks.value.urgentImportant.push(createTask({ text: 'x', description: '', dueDate: null }, 9));
    const [x] = tasks.value.urgentImportant;
    countdowns.startTaskTimer(x);
    sent();
    seconds(2);
    expect(sent()).toEqual([timeUpdate(1499, true), timeUpdate(1498, true)]);
    countdowns.pauseTaskTimer(x);
    seconds(2);
    expect([clock.clockRunning, clock.clockSeconds]).toEqual([false, 1500]);
  });
});

describe('dragging the clock', () => {
  // The clock's element as the press hands it over: only its rectangle is read.
  function drawClock() {
    return { getBoundingClientRect: () => ({ left: 16, top: 500, right: 136, bottom: 600 }) };
  }
  const mouse = (type, x, y) => new MouseEvent(type, { clientX: x, clientY: y, bubbles: true });
  function press(corner, element, x, y) {
    const event = mouse('mousedown', x, y);
    Object.defineProperty(event, 'currentTarget', { value: element });
    corner.startClockDrag(event);
  }

  it.each([
    { dx: 5, dy: 5, toggles: true },
    { dx: -5, dy: 0, toggles: true },
    { dx: 6, dy: 0, toggles: false },
    { dx: 0, dy: -6, toggles: false },
  ])('a press moved by ($dx, $dy) toggles: $toggles', ({ dx, dy, toggles }) => {
    const { clock, corner } = setup();
    const element = drawClock();
    press(corner, element, 50, 520);
    expect(corner.position.value).toBe(null);
    document.dispatchEvent(mouse('mousemove', 50 + dx, 520 + dy));
    // The clock follows the pointer within the threshold too.
    expect(corner.position.value).toEqual({
      left: `${16 + dx}px`,
      top: `${500 + dy}px`,
      bottom: 'auto',
    });
    document.dispatchEvent(mouse('mouseup', 50 + dx, 520 + dy));
    corner.toggleClock(); // the click that follows the mouse-up
    expect(clock.clockRunning).toBe(toggles);
  });

  it('ignores clicks and toggles during a press and for 100 ms after a drag', () => {
    const { clock, corner } = setup();
    const element = drawClock();
    press(corner, element, 50, 520);
    corner.toggleClock();
    expect(clock.clockRunning).toBe(false);
    document.dispatchEvent(mouse('mousemove', 90, 520));
    document.dispatchEvent(mouse('mouseup', 90, 520));
    vi.advanceTimersByTime(99);
    corner.toggleClock();
    expect(clock.clockRunning).toBe(false);
    vi.advanceTimersByTime(1);
    corner.toggleClock();
    expect(clock.clockRunning).toBe(true);
    // The document listeners went with the mouse-up.
    document.dispatchEvent(mouse('mousemove', 300, 300));
    expect(corner.position.value.left).toBe('56px');
  });
});

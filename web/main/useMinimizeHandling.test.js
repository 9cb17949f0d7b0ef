import { describe, expect, it, vi } from 'vitest';
import { ref } from 'vue';
import { useMinimizeHandling } from './useMinimizeHandling.js';
import { fakeShell } from '../testing/fakeShell.js';
import { useFakeTimersAndQuietConsole } from '../testing/quietConsole.js';
import { timerPage } from '../testing/timerPage.js';

function setup({ inShell = true, failing = [], texts = {} } = {}) {
  const shell = fakeShell({ inShell, failing });
  const { tasks, clock, countdowns, corner } = timerPage({ shell, texts });
  const isMenuOpen = ref(true);
  const handling = useMinimizeHandling({
    tasks,
    activeTask: countdowns.activeTask,
    clock,
    closeMenu: () => (isMenuOpen.value = false),
    toggleClock: corner.toggleClock,
    shell,
  });
  const opened = () =>
    shell.calls.filter(([cmd]) => cmd === 'open_draggable_pomodoro_window').map(([, a]) => a);
  return { shell, tasks, clock, countdowns, corner, isMenuOpen, handling, opened };
}

const spies = useFakeTimersAndQuietConsole();

const lines = (spy) => spy.mock.calls.map((args) => args.join(' '));

describe('a minimise', () => {
  it.each([
    {
      when: 'a task runs',
      texts: { urgentImportant: ['a'], notUrgentImportant: ['b'] },
      before: ({ tasks, countdowns }) => {
        countdowns.startTaskTimer(tasks.value.notUrgentImportant[0]);
        vi.advanceTimersByTime(300_000);
      },
      strip: 'b',
      chose: 'Selected running task: b',
      open: { taskName: 'b', timeLeft: 1200, isRunning: true },
    },
    {
      when: 'tasks are paused',
      texts: { urgentNotImportant: ['c', 'd'] },
      before: ({ tasks, countdowns }) => {
        const d = tasks.value.urgentNotImportant[1];
        countdowns.startTaskTimer(d);
        vi.advanceTimersByTime(60_000);
        countdowns.pauseTaskTimer(d);
      },
      strip: 'c',
      chose: 'Selected first task: c',
      open: { taskName: '', timeLeft: 1500, isRunning: false },
    },
    {
      when: 'the clock counts by itself',
      texts: {},
      before: ({ corner }) => {
        corner.toggleClock();
        vi.advanceTimersByTime(5000);
      },
      strip: null,
      chose: 'No tasks available',
      open: { taskName: '', timeLeft: 1495, isRunning: true },
    },
  ])('when $when: the strip and the floating clock', ({ texts, before, strip, chose, open }) => {
    const page = setup({ texts });
    before(page);
    page.handling.onWindowMinimize({ event: 'vexil://window-minimize', payload: {} });
    expect(page.handling.miniVisible.value).toBe(true);
    expect(page.handling.miniTask.value?.text ?? null).toBe(strip);
    expect(page.opened()).toEqual([open]);
    expect(page.isMenuOpen.value).toBe(false);
    const written = lines(spies.log);
    const at = (line) => written.findIndex((l) => l.startsWith(line));
    expect(at('Window minimized event:')).toBeLessThan(at(chose));
    expect(at(chose)).toBeLessThan(at('Auto opening floating window on window minimize'));
  });

  it('leaves the strip following its task as it ticks', () => {
    const { tasks, countdowns, handling } = setup({ texts: { urgentImportant: ['a'] } });
    const [a] = tasks.value.urgentImportant;
    countdowns.startTaskTimer(a);
    handling.onWindowMinimize({});
    vi.advanceTimersByTime(3000);
    expect(handling.miniTask.value.timeLeft).toBe(1497);
  });
});

it('a restore switches the strip off and leaves the floating clock alone', () => {
  const { shell, handling } = setup({ texts: { urgentImportant: ['a'] } });
  handling.onWindowMinimize({});
  shell.calls.length = 0;
  handling.onWindowRestore({});
  expect([handling.miniVisible.value, handling.miniTask.value, shell.calls]).toEqual([
    false,
    null,
    [],
  ]);
  expect(lines(spies.log)).toContain('Keeping desktop floating ball visible on window restore');
});

it('the floating clock toggle acts as a click on the corner clock', () => {
  const { tasks, handling } = setup({ texts: { urgentImportant: ['a'] } });
  handling.onToggleTimer({ payload: {} });
  expect(tasks.value.urgentImportant[0].isRunning).toBe(true);
  handling.onToggleTimer({ payload: {} });
  expect(tasks.value.urgentImportant[0].isRunning).toBe(false);
});

describe('openFloatingWindow', () => {
  it('outside the shell only closes the menu', async () => {
    const { shell, isMenuOpen, handling } = setup({ inShell: false });
    await handling.openFloatingWindow();
    expect([isMenuOpen.value, shell.calls]).toEqual([false, []]);
  });

  it('writes a failed opening to the console', async () => {
    const { handling } = setup({ failing: ['open_draggable_pomodoro_window'] });
    await handling.openFloatingWindow();
    expect(spies.error).toHaveBeenCalledWith(
      'Failed to open desktop floating ball:',
      expect.any(Error),
    );
  });
});

describe('the listener steps', () => {
  const runSteps = async ({ handling }) => [
    await handling.listenMinimize(),
    await handling.listenRestore(),
    await handling.listenToggleTimer(),
  ];

  it('register the three handlers in order, each with its console line', async () => {
    const page = setup();
    const stops = await runSteps(page);
    expect(page.shell.calls.map(([, event]) => event)).toEqual([
      'vexil://window-minimize',
      'vexil://window-restore',
      'toggle-timer',
    ]);
    expect(stops.every((stop) => typeof stop === 'function')).toBe(true);
    expect(lines(spies.log)).toEqual([
      'Window minimize listener registered',
      'Window restore listener registered',
      'Toggle timer listener registered',
    ]);
    expect(page.shell.listeners['toggle-timer']).toBe(page.handling.onToggleTimer);
  });

  it('go on after a refused registration, which leaves no stop function', async () => {
    const page = setup({ failing: ['listen vexil://window-restore'] });
    const stops = await runSteps(page);
    expect(stops.map((stop) => stop === null)).toEqual([false, true, false]);
    expect(spies.error.mock.calls.map(([line]) => line)).toEqual([
      'Error registering window restore listener:',
    ]);
    expect(lines(spies.log)).toEqual([
      'Window minimize listener registered',
      'Toggle timer listener registered',
    ]);
  });
});

import { describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { effectScope, nextTick } from 'vue';
import { useTasks } from './useTasks.js';
import { GENERATION_KEY, STORAGE_KEY, emptyQuadrants } from './taskStore.js';
import { fakeShell } from '../testing/fakeShell.js';

const NOW = Date.UTC(2026, 3, 14, 8, 5, 9, 123);

function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: vi.fn((key, value) => items.set(key, String(value))),
    removeItem: (key) => items.delete(key),
  };
}

// Outside the shell unless a `shell` is given.
function setup(initial, options = {}) {
  const storage = memoryStorage(initial);
  let clock = NOW;
  const shell = fakeShell({ inShell: false });
  const store = effectScope().run(() =>
    useTasks({ shell, storage, now: () => clock++, ...options }),
  );
  const stored = () => JSON.parse(storage.items.get(STORAGE_KEY));
  return { storage, store, stored };
}

// Saves of the text; each is followed by one of its number.
const saves = (storage) => storage.setItem.mock.calls.filter(([key]) => key === STORAGE_KEY).length;

const add = (store, quadrant, text, extra = {}) =>
  store.addTask(quadrant, { text, description: '', dueDate: '', ...extra });

describe('saving', () => {
  it('leaves the key absent on a first start until the first change', async () => {
    const { storage, store } = setup();
    store.loadTasks();
    await nextTick();
    expect(storage.setItem).not.toHaveBeenCalled();
    add(store, 'urgentImportant', 'first');
    await nextTick();
    expect(saves(storage)).toBe(1);
  });

  it('saves the changes of one script step once, both lists together', async () => {
    const { storage, store, stored } = setup();
    add(store, 'urgentImportant', 'a');
    add(store, 'urgentImportant', 'b');
    await nextTick();
    storage.setItem.mockClear();
    const [a] = store.tasks.value.urgentImportant;
    store.archiveTask('urgentImportant', a.id); // changes the archive and a quadrant
    a.text = 'renamed';
    await nextTick();
    expect(saves(storage)).toBe(1);
    expect(stored().archivedTasks.map((t) => t.text)).toEqual(['renamed']);
    expect(stored().tasks.urgentImportant.map((t) => t.text)).toEqual(['b']);
  });

  it('saves a change deep inside a record', async () => {
    const { store, stored } = setup();
    add(store, 'urgentImportant', 'a');
    await nextTick();
    store.tasks.value.urgentImportant[0].timeRecords.push({
      startTime: 's',
      endTime: 'e',
      duration: 1,
    });
    await nextTick();
    expect(stored().tasks.urgentImportant[0].timeRecords).toHaveLength(1);
  });
});

describe('a save that fails', () => {
  const quotaError = () => new DOMException('The quota has been exceeded.', 'QuotaExceededError');

  it('keeps memory as it is, tells once per run of failures, and tries again on each change', async () => {
    const onSaveFailed = vi.fn();
    const { storage, store, stored } = setup({}, { onSaveFailed });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    storage.setItem.mockImplementation(() => {
      throw quotaError();
    });

    add(store, 'urgentImportant', 'a');
    await nextTick();
    add(store, 'urgentImportant', 'b');
    await nextTick();
    expect(saves(storage)).toBe(2);
    expect(onSaveFailed).toHaveBeenCalledTimes(1);
    expect(onSaveFailed.mock.calls[0][0].name).toBe('QuotaExceededError');
    expect(store.tasks.value.urgentImportant.map((t) => t.text)).toEqual(['a', 'b']);

    // Room again: the next change saves everything memory holds, and ends the run.
    storage.setItem.mockImplementation((key, value) => storage.items.set(key, value));
    add(store, 'urgentImportant', 'c');
    await nextTick();
    expect(stored().tasks.urgentImportant.map((t) => t.text)).toEqual(['a', 'b', 'c']);

    storage.setItem.mockImplementation(() => {
      throw new Error('disk went away');
    });
    add(store, 'urgentImportant', 'd');
    await nextTick();
    expect(onSaveFailed).toHaveBeenCalledTimes(2);
    expect(onSaveFailed.mock.calls[1][0].message).toBe('disk went away');
    vi.restoreAllMocks();
  });
});

describe('loading', () => {
  it('writes loaded data back at once, stopped', async () => {
    const record = { id: 1, text: 'x', isRunning: true, timerInterval: 5, timeLeft: 42 };
    const { store, stored } = setup({
      [STORAGE_KEY]: JSON.stringify({
        tasks: { ...emptyQuadrants(), urgentImportant: [record] },
        archivedTasks: [],
      }),
    });
    store.loadTasks();
    await nextTick();
    expect(stored().tasks.urgentImportant).toEqual([
      { ...record, isRunning: false, timerInterval: null },
    ]);
  });

  it('keeps unreadable text under a second key before saving the empty state', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { storage, store, stored } = setup({ [STORAGE_KEY]: 'null' });
    store.loadTasks();
    await nextTick();
    const kept = `${STORAGE_KEY}.unreadable.2026-04-14T08:05:09.123Z`;
    expect(storage.items.get(kept)).toBe('null');
    expect(stored()).toEqual({ tasks: emptyQuadrants(), archivedTasks: [] });
    expect(errors.mock.calls[0][0]).toBe('Error parsing saved tasks:');
    expect(errors.mock.calls[1][0]).toContain(kept);
    errors.mockRestore();
  });
});

describe('task operations', () => {
  it('adds a trimmed title with the creation values, and refuses a blank one', () => {
    const { store } = setup();
    expect(add(store, 'urgentImportant', '   ')).toBe(false);
    expect(store.addTask('', { text: 'x', description: '', dueDate: '' })).toBe(false);
    expect(add(store, 'urgentImportant', '  write  ', { description: '  ' })).toBe(true);
    expect(store.tasks.value.urgentImportant).toEqual([
      {
        id: NOW,
        text: 'write',
        description: '  ',
        dueDate: null,
        completed: false,
        isRunning: false,
        timeLeft: 1500,
        customTime: 25,
        totalTimeSpent: 0,
        pomodoroCount: 0,
        timeRecords: [],
      },
    ]);
  });

  it('asks to pause first, then archives; restore appends at the end of the quadrant', () => {
    const order = [];
    const { store } = setup(undefined, { beforeArchive: (id) => order.push(['pause', id]) });
    add(store, 'notUrgentImportant', 'a');
    add(store, 'notUrgentImportant', 'b');
    const [a] = store.tasks.value.notUrgentImportant;
    store.archiveTask('notUrgentImportant', a.id);
    expect(order).toEqual([['pause', a.id]]);
    expect(store.archivedTasks.value[0]).toMatchObject({
      text: 'a',
      archived: true,
      archivedAt: new Date(NOW + 2).toISOString(),
      quadrant: 'notUrgentImportant',
    });
    expect(store.getArchivedTasks('notUrgentImportant')).toHaveLength(1);
    expect(store.getArchivedTasks('urgentImportant')).toHaveLength(0);

    store.restoreTask(store.archivedTasks.value[0]);
    const texts = store.tasks.value.notUrgentImportant.map((t) => t.text);
    expect(texts).toEqual(['b', 'a']);
    const restored = store.tasks.value.notUrgentImportant[1];
    expect('archived' in restored || 'archivedAt' in restored).toBe(false);
    expect(restored.quadrant).toBe('notUrgentImportant');
  });

  it('deletes from the archive, and ignores ids that are gone', () => {
    const { store } = setup();
    add(store, 'urgentImportant', 'a');
    const { id } = store.tasks.value.urgentImportant[0];
    store.archiveTask('urgentImportant', id);
    store.archiveTask('urgentImportant', id);
    store.deleteArchivedTask(id);
    store.deleteArchivedTask(id);
    expect(store.archivedTasks.value).toEqual([]);
    expect(store.tasks.value.urgentImportant).toEqual([]);
  });
});

describe('the saved text', () => {
  // Each save reuses the text of what did not change; after every kind of change the saved
  // text must still be exactly the whole state serialised afresh.
  it('is the whole state serialised afresh after every kind of change', async () => {
    const running = { id: 7, text: 'r', isRunning: true, timerInterval: 3, timeLeft: 9 };
    const { storage, store } = setup({
      [STORAGE_KEY]: JSON.stringify({
        tasks: { ...emptyQuadrants(), urgentNotImportant: [running] },
        archivedTasks: [{ id: 8, text: 'old', archived: true, quadrant: 'urgentImportant' }],
      }),
    });
    const { tasks, archivedTasks } = store;
    const first = () => tasks.value.urgentImportant[0];
    const changes = [
      () => store.loadTasks(),
      () => add(store, 'urgentImportant', 'a'),
      () => add(store, 'urgentImportant', 'b'),
      // Dropped on itself: nothing moves, and the unchanged list is saved again.
      () => store.moveDraggedTask('urgentImportant', first().id, 'urgentImportant', 0),
      () => (first().timeLeft -= 1),
      () => (first().currentSegmentStart = new Date(NOW)),
      () => first().timeRecords.push({ startTime: 's', endTime: 'e', duration: 3 }),
      () => (first().timerInterval = null),
      () => store.moveDraggedTask('urgentImportant', first().id, 'notUrgentImportant'),
      () => store.archiveTask('urgentImportant', first().id),
      () => store.restoreTask(archivedTasks.value[1]),
      () => delete tasks.value.urgentImportant.at(-1).quadrant,
      () => store.deleteArchivedTask(8),
      () => (tasks.value.notUrgentNotImportant = [{ id: 9, text: 'swapped list' }]),
      () => tasks.value.notUrgentNotImportant.splice(0, 1),
    ];
    for (const [step, change] of changes.entries()) {
      change();
      await nextTick();
      const expected = JSON.stringify({ tasks: tasks.value, archivedTasks: archivedTasks.value });
      expect(storage.items.get(STORAGE_KEY), `after change ${step}`).toBe(expected);
    }
    expect(saves(storage)).toBe(changes.length);
  });
});

describe("the program's copy", () => {
  // The shell with its store over a map of key → { generation, text }; `failWith` makes writes
  // fail. `reads()` are the arguments of the store's reads.
  function fakeCopyStore(initial) {
    const files = new Map(initial ? [[STORAGE_KEY, initial]] : []);
    const copyStore = {
      files,
      failWith: null,
      reads: () =>
        copyStore.shell.calls.filter(([name]) => name === 'store.read').map(([, ...a]) => a),
    };
    copyStore.shell = fakeShell({
      answers: {
        'store.read': async (key, newerThan) => {
          const file = files.get(key);
          if (!file) return null;
          const newer = newerThan === undefined || file.generation > newerThan;
          return newer ? { ...file, problems: [] } : { generation: file.generation, problems: [] };
        },
        'store.write': async (key, generation, text) => {
          if (copyStore.failWith) throw copyStore.failWith;
          files.set(key, { generation, text });
          return null;
        },
      },
    });
    return copyStore;
  }

  const form = (...titles) =>
    JSON.stringify({
      tasks: { ...emptyQuadrants(), urgentImportant: titles.map((text, i) => ({ id: i, text })) },
      archivedTasks: [],
    });
  const titles = (store) => store.tasks.value.urgentImportant.map((t) => t.text);

  it('holds every change under the number that local storage keeps beside it', async () => {
    const copyStore = fakeCopyStore();
    const { storage, store } = setup({}, { shell: copyStore.shell });
    await store.loadTasks();
    add(store, 'urgentImportant', 'a');
    await flushPromises();
    expect(storage.items.get(GENERATION_KEY)).toBe('1');
    expect(copyStore.files.get(STORAGE_KEY)).toEqual({
      generation: 1,
      text: storage.items.get(STORAGE_KEY),
    });

    // A plain tick is saved here at once, as no new generation, and reaches the copy later.
    const copied = copyStore.files.get(STORAGE_KEY).text;
    store.noteTick();
    store.tasks.value.urgentImportant[0].timeLeft -= 1;
    await flushPromises();
    expect(JSON.parse(storage.items.get(STORAGE_KEY)).tasks.urgentImportant[0].timeLeft).toBe(1499);
    expect(storage.items.get(GENERATION_KEY)).toBe('1');
    expect(copyStore.files.get(STORAGE_KEY).text).toBe(copied);
    add(store, 'urgentImportant', 'b');
    await flushPromises();
    expect(storage.items.get(GENERATION_KEY)).toBe('2');
    expect(copyStore.files.get(STORAGE_KEY).generation).toBe(2);
  });

  it('is what a mount starts from when local storage lost the last change, and is saved back', async () => {
    const copyStore = fakeCopyStore({ generation: 8, text: form('a', 'b') });
    const { storage, store } = setup(
      { [STORAGE_KEY]: form('a'), [GENERATION_KEY]: '7' },
      { shell: copyStore.shell },
    );
    const outcome = await store.loadTasks();
    expect(copyStore.reads()).toEqual([[STORAGE_KEY, 7]]);
    expect(outcome).toMatchObject({ from: 'copy', why: 'older', generation: 8 });
    expect(titles(store)).toEqual(['a', 'b']);
    await flushPromises();
    expect(JSON.parse(storage.items.get(STORAGE_KEY)).tasks.urgentImportant).toHaveLength(2);
    expect(storage.items.get(GENERATION_KEY)).toBe('9');
    expect(copyStore.files.get(STORAGE_KEY).generation).toBe(9);
  });

  it('keeps unreadable local text aside when it restores from the copy', async () => {
    const copyStore = fakeCopyStore({ generation: 3, text: form('kept') });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { storage, store } = setup({ [STORAGE_KEY]: '{"tasks":' }, { shell: copyStore.shell });
    const outcome = await store.loadTasks();
    expect(copyStore.reads()).toEqual([[STORAGE_KEY, undefined]]);
    expect(outcome).toMatchObject({ from: 'copy', why: 'unreadable' });
    expect(storage.items.get(outcome.keptKey)).toBe('{"tasks":');
    expect(titles(store)).toEqual(['kept']);
    errors.mockRestore();
  });

  it('is not waited for when it does not answer, nor when the read fails', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    for (const read of [() => new Promise(() => {}), () => Promise.reject(new Error('gone'))]) {
      const shell = fakeShell({ answers: { 'store.read': read } });
      const { store } = setup({ [STORAGE_KEY]: form('local') }, { shell });
      const loading = store.loadTasks();
      await vi.advanceTimersByTimeAsync(5000);
      const outcome = await loading;
      expect(outcome.from).toBe('local');
      expect(outcome.copyError).toBeInstanceOf(Error);
      expect(titles(store)).toEqual(['local']);
    }
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('that cannot be written is a failed save', async () => {
    const copyStore = fakeCopyStore();
    copyStore.failWith = 'cannot write the copy /d/quadrantTasks.copy: No space left on device';
    const onSaveFailed = vi.fn();
    const { store } = setup({}, { shell: copyStore.shell, onSaveFailed });
    await store.loadTasks();
    add(store, 'urgentImportant', 'a');
    await flushPromises();
    expect(onSaveFailed).toHaveBeenCalledTimes(1);
    expect(onSaveFailed.mock.calls[0][0].message).toMatch(/No space left on device/);
  });
});

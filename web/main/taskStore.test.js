import { describe, expect, it } from 'vitest';
import {
  STORAGE_KEY,
  createTask,
  emptyQuadrants,
  keepUnreadable,
  moveTask,
  parseStoredTasks,
  serializeTasks,
} from './taskStore.js';

const task = (id, extra = {}) => ({
  ...createTask({ text: `t${id}`, description: '', dueDate: null }, id),
  ...extra,
});

describe('stored form', () => {
  it('writes compact JSON: tasks then archive, members in the order they were first set', () => {
    const record = createTask({ text: 'a', description: 'd', dueDate: null }, 7);
    record.currentSegmentStart = new Date(Date.UTC(2026, 3, 14, 8, 5, 9));
    record.timerInterval = 3;
    const text = serializeTasks({ ...emptyQuadrants(), urgentImportant: [record] }, []);
    expect(text).toBe(
      '{"tasks":{"urgentImportant":[{"id":7,"text":"a","description":"d","dueDate":null,' +
        '"completed":false,"isRunning":false,"timeLeft":1500,"customTime":25,"totalTimeSpent":0,' +
        '"pomodoroCount":0,"timeRecords":[],"currentSegmentStart":"2026-04-14T08:05:09.000Z",' +
        '"timerInterval":3}],"notUrgentImportant":[],"urgentNotImportant":[],' +
        '"notUrgentNotImportant":[]},"archivedTasks":[]}',
    );
  });

  it('loads stopped quadrant tasks and leaves the archive as stored', () => {
    const running = task(1, {
      isRunning: true,
      timerInterval: 9,
      currentSegmentStart: 'x',
      timeLeft: 700,
    });
    const archived = task(2, { isRunning: true, timerInterval: 4, archived: true });
    const { tasks, archivedTasks } = parseStoredTasks(
      serializeTasks({ ...emptyQuadrants(), urgentImportant: [running] }, [archived]),
    );
    expect(tasks.urgentImportant[0]).toMatchObject({
      isRunning: false,
      timerInterval: null,
      timeLeft: 700,
      currentSegmentStart: 'x',
    });
    expect(archivedTasks[0]).toMatchObject({ isRunning: true, timerInterval: 4 });
  });

  it('adds the reset members at the end of a record that never had them', () => {
    const { tasks } = parseStoredTasks('{"tasks":{"a":[{"id":1,"text":"x"}]}}');
    expect(Object.keys(tasks.a[0])).toEqual(['id', 'text', 'isRunning', 'timerInterval']);
  });

  it.each([
    ['{"archivedTasks":[{"id":5}]}', emptyQuadrants(), [{ id: 5 }]],
    ['{"tasks":null,"archivedTasks":0}', emptyQuadrants(), []],
    ['{"tasks":{"b":[],"a":[]}}', { b: [], a: [] }, []],
  ])('uses empty values for empty members: %s', (text, tasks, archivedTasks) => {
    expect(parseStoredTasks(text)).toEqual({ tasks, archivedTasks });
  });

  it.each([
    ['not json', SyntaxError],
    ['null', TypeError],
    ['[1,2]', TypeError],
    ['"text"', TypeError],
    ['{"tasks":{"urgentImportant":{}}}', TypeError],
    ['{"tasks":{"urgentImportant":[null]}}', TypeError],
    ['{"tasks":[[]]}', TypeError],
    ['{"tasks":{},"archivedTasks":{"a":1}}', TypeError],
  ])('refuses unusable text %s', (text, error) => {
    expect(() => parseStoredTasks(text)).toThrow(error);
  });
});

describe('a run ended with the page', () => {
  const START = '2026-04-14T08:00:00.250Z';
  const stored = (extra) =>
    serializeTasks({ ...emptyQuadrants(), urgentImportant: [task(1, extra)] }, []);
  const earlier = { startTime: 's', endTime: 'e', duration: 5 };

  it.each([
    {
      case: 'is recorded with the seconds its countdown counted',
      extra: { currentSegmentStart: START, segmentStartTimeLeft: 1500, timeLeft: 1480 },
      records: [earlier, { startTime: START, endTime: '2026-04-14T08:00:20.250Z', duration: 20 }],
      total: 25,
    },
    {
      case: 'that had counted down to 00:00 is recorded whole, without a pomodoro',
      extra: { currentSegmentStart: START, segmentStartTimeLeft: 30, timeLeft: 0 },
      records: [earlier, { startTime: START, endTime: '2026-04-14T08:00:30.250Z', duration: 30 }],
      total: 35,
    },
    {
      case: 'that counted nothing adds nothing',
      extra: { currentSegmentStart: START, segmentStartTimeLeft: 1500, timeLeft: 1500 },
      records: [earlier],
      total: 5,
    },
    {
      case: 'stored without its start value loads as before',
      extra: { currentSegmentStart: START, timeLeft: 1480 },
      records: [earlier],
      total: 5,
    },
    {
      case: 'with a start that is no time loads as before',
      extra: { currentSegmentStart: 'x', segmentStartTimeLeft: 1500, timeLeft: 1480 },
      records: [earlier],
      total: 5,
    },
  ])('$case', ({ extra, records, total }) => {
    const text = stored({ isRunning: true, timeRecords: [earlier], totalTimeSpent: 5, ...extra });
    const [loaded] = parseStoredTasks(text).tasks.urgentImportant;
    expect(loaded.timeRecords).toEqual(records);
    expect([loaded.totalTimeSpent, loaded.isRunning, loaded.pomodoroCount]).toEqual([
      total,
      false,
      0,
    ]);
    expect(loaded.timeLeft).toBe(extra.timeLeft);
  });

  it('is not recorded again once the task was saved paused', () => {
    const extra = { currentSegmentStart: START, segmentStartTimeLeft: 1500, timeLeft: 1480 };
    const once = parseStoredTasks(stored({ isRunning: true, ...extra }));
    const twice = parseStoredTasks(serializeTasks(once.tasks, once.archivedTasks));
    expect(twice.tasks.urgentImportant[0].timeRecords).toHaveLength(1);
  });
});

function memoryStorage(limit = Infinity) {
  const items = new Map();
  const size = () => [...items].reduce((n, [k, v]) => n + k.length + v.length, 0);
  return {
    items,
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem(key, value) {
      const before = items.get(key);
      items.set(key, String(value));
      if (size() > limit) {
        if (before === undefined) items.delete(key);
        else items.set(key, before);
        throw new DOMException('full', 'QuotaExceededError');
      }
    },
    removeItem: (key) => items.delete(key),
  };
}

describe('keepUnreadable', () => {
  const now = Date.UTC(2026, 3, 14, 8, 5, 9, 123);
  const key = `${STORAGE_KEY}.unreadable.2026-04-14T08:05:09.123Z`;

  it('copies the text to a key of its own', () => {
    const storage = memoryStorage();
    storage.setItem(STORAGE_KEY, '{broken');
    expect(keepUnreadable(storage, '{broken', now)).toBe(key);
    expect(storage.getItem(key)).toBe('{broken');
  });

  it('moves the text when storage has no room for a second copy', () => {
    const text = 'x'.repeat(100);
    const storage = memoryStorage(180);
    storage.setItem(STORAGE_KEY, text);
    expect(keepUnreadable(storage, text, now)).toBe(key);
    expect(storage.getItem(key)).toBe(text);
    expect(storage.getItem(STORAGE_KEY)).toBe(null);
  });
});

describe('moveTask', () => {
  const ids = (list) => list.map((t) => t.id);
  const lists = () => ({ a: [task(1), task(2), task(3)], b: [task(4)], c: [] });

  it.each([
    ['on the next task: unchanged', 1, 'a', 1, [1, 2, 3], []],
    ['on itself: unchanged', 2, 'a', 1, [1, 2, 3], []],
    ['two places down: one place down', 1, 'a', 2, [2, 1, 3], []],
    ['upwards: before the task', 3, 'a', 0, [3, 1, 2], []],
    ['header of its own quadrant: last', 1, 'a', null, [2, 3, 1], []],
    ['other quadrant, on a task: before it', 2, 'b', 0, [1, 3], [2, 4]],
    ['other quadrant, header: appended', 2, 'b', null, [1, 3], [4, 2]],
  ])('%s', (_, id, target, index, sourceAfter, targetAfter) => {
    const tasks = lists();
    expect(moveTask(tasks, 'a', id, target, index)).toBe(true);
    expect(ids(tasks.a)).toEqual(sourceAfter);
    if (target !== 'a') expect(ids(tasks[target])).toEqual(targetAfter);
  });

  it('moves nothing when the task has left its source list', () => {
    const tasks = lists();
    expect(moveTask(tasks, 'b', 1, 'c', null)).toBe(false);
    expect(ids(tasks.a)).toEqual([1, 2, 3]);
    expect(tasks.c).toEqual([]);
  });
});

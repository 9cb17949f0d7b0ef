// Task records, their stored form and the list operations on them, free of Vue and the DOM.

export const STORAGE_KEY = 'quadrantTasks';
// The number of the last save whose text is under STORAGE_KEY; the program's own copy of the
// stored form carries the same numbers, so the newer of the two is known at mount.
export const GENERATION_KEY = 'quadrantTasksGeneration';
export const COUNTDOWN_SECONDS = 1500;

// Display order: the grid fills two columns row by row in this order.
export const QUADRANT_KEYS = [
  'urgentImportant',
  'notUrgentImportant',
  'urgentNotImportant',
  'notUrgentNotImportant',
];

export const quadrantColors = {
  urgentImportant: '#ff6b6b',
  notUrgentImportant: '#4ecdc4',
  urgentNotImportant: '#ffe66d',
  notUrgentNotImportant: '#95e1d3',
};

export function emptyQuadrants() {
  return Object.fromEntries(QUADRANT_KEYS.map((key) => [key, []]));
}

// The member order here is the order in which records are stored.
export function createTask({ text, description, dueDate }, nowMs) {
  return {
    id: nowMs,
    text,
    description,
    dueDate,
    completed: false,
    isRunning: false,
    timeLeft: COUNTDOWN_SECONDS,
    customTime: 25,
    totalTimeSpent: 0,
    pomodoroCount: 0,
    timeRecords: [],
  };
}

export function serializeTasks(tasks, archivedTasks) {
  return JSON.stringify({ tasks, archivedTasks });
}

function isRecord(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function checkRecordList(list, where) {
  if (!Array.isArray(list)) throw new TypeError(`${where} is not a list`);
  list.forEach((record, i) => {
    if (!isRecord(record)) throw new TypeError(`${where}[${i}] is not a task record`);
  });
}

// Turns stored text into the two values, with every quadrant task stopped. Throws when the
// text cannot be used as a whole, so that nothing half-read ever replaces the lists.
export function parseStoredTasks(text) {
  const parsed = JSON.parse(text);
  if (!isRecord(parsed)) throw new TypeError('saved tasks are not an object');

  const tasks = parsed.tasks ? parsed.tasks : emptyQuadrants();
  const archivedTasks = parsed.archivedTasks ? parsed.archivedTasks : [];
  if (!isRecord(tasks)) throw new TypeError('tasks is not an object of lists');
  for (const [key, list] of Object.entries(tasks)) checkRecordList(list, `tasks.${key}`);
  checkRecordList(archivedTasks, 'archivedTasks');

  // A countdown cannot survive the page: its interval is gone. What it counted is kept.
  for (const list of Object.values(tasks)) {
    for (const task of list) {
      closeInterruptedSegment(task);
      task.isRunning = false;
      task.timerInterval = null;
    }
  }
  return { tasks, archivedTasks };
}

// A task stored while it ran was ended with the page (quit, crash, logout) before its run was
// recorded. The seconds it counted are its countdown's value at the run's start less the last
// one saved, so the run becomes a record of those seconds from its start. Records stored
// without the start value are left as they are.
function closeInterruptedSegment(task) {
  if (task.isRunning !== true) return;
  const { segmentStartTimeLeft: startLeft, timeLeft, timeRecords, totalTimeSpent } = task;
  const start = Date.parse(task.currentSegmentStart);
  const usable =
    Number.isInteger(startLeft) &&
    Number.isInteger(timeLeft) &&
    Number.isFinite(start) &&
    Array.isArray(timeRecords) &&
    Number.isFinite(totalTimeSpent);
  if (!usable) return;
  const seconds = startLeft - timeLeft;
  if (!(seconds > 0)) return;
  addTimeRecord(task, new Date(start), new Date(start + seconds * 1000), seconds);
}

// Adds a run of `seconds` between the wall-clock times `start` and `end` (Dates) to the task's
// records and total.
export function addTimeRecord(task, start, end, seconds) {
  task.totalTimeSpent += seconds;
  task.timeRecords.push({
    startTime: start.toISOString(),
    endTime: end.toISOString(),
    duration: seconds,
  });
}

export function unreadableKey(nowMs) {
  return `${STORAGE_KEY}.unreadable.${new Date(nowMs).toISOString()}`;
}

// Copies text that could not be read to a key of its own, so that saving the empty state over
// it loses nothing. When storage is too full for a second copy, the text moves instead.
// Returns the key it now lives under.
export function keepUnreadable(storage, text, nowMs) {
  const key = unreadableKey(nowMs);
  try {
    storage.setItem(key, text);
  } catch (err) {
    storage.removeItem(STORAGE_KEY);
    try {
      storage.setItem(key, text);
    } catch (again) {
      storage.setItem(STORAGE_KEY, text);
      throw again;
    }
  }
  return key;
}

// Drops the `dragged` record where the drop landed: before the task at `index` of
// `targetKey` (counted with the dragged task still in its old place), or at the end when no
// index is given. Returns false when the record is no longer in its source list.
export function moveTask(tasks, sourceKey, taskId, targetKey, index) {
  const source = tasks[sourceKey];
  const target = tasks[targetKey];
  if (!Array.isArray(source) || !Array.isArray(target)) return false;
  const from = source.findIndex((task) => task.id === taskId);
  if (from === -1) return false;

  const [task] = source.splice(from, 1);
  if (index === undefined || index === null) {
    target.push(task);
  } else if (sourceKey === targetKey) {
    target.splice(from < index ? index - 1 : index, 0, task);
  } else {
    target.splice(index, 0, task);
  }
  return true;
}

// The main page's stored task list in the form the page itself writes, for the tests and the
// benchmarks that start from a given store.

// A stored record as the page itself writes it.
export function taskRecord(id, text, extra = {}) {
  return {
    id,
    text,
    description: '',
    dueDate: null,
    completed: false,
    isRunning: false,
    timeLeft: 1500,
    customTime: 25,
    totalTimeSpent: 0,
    pomodoroCount: 0,
    timeRecords: [],
    ...extra,
  };
}

export function storedForm(quadrants, archivedTasks = []) {
  const tasks = {
    urgentImportant: [],
    notUrgentImportant: [],
    urgentNotImportant: [],
    notUrgentNotImportant: [],
    ...quadrants,
  };
  return JSON.stringify({ tasks, archivedTasks });
}

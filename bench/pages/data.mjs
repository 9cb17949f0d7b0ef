// Stored task lists for the page benchmarks, built with the main page's own record and stored
// form. Tasks are spread over the four quadrants; the time records of the year are spread over
// the tasks, one run of 25 minutes each.
import { QUADRANT_KEYS, createTask, serializeTasks } from '../../web/main/taskStore.js';

const YEAR_START = Date.UTC(2026, 0, 1);
const DAY_MS = 86_400_000;
const RUN_SECONDS = 1500;

// `tasks` tasks holding `records` time records between them; every third task is completed.
export function storedTasks(tasks, records) {
  const lists = Object.fromEntries(QUADRANT_KEYS.map((key) => [key, []]));
  const all = [];
  for (let i = 0; i < tasks; i++) {
    const task = createTask(
      {
        text: `任务 ${i} 整理季度报告`,
        description: i % 2 ? '包括销售数据和下季度计划' : '',
        dueDate: i % 3 ? null : '2026-06-01T09:30',
      },
      YEAR_START + i,
    );
    task.completed = i % 3 === 0;
    all.push(task);
    lists[QUADRANT_KEYS[i % QUADRANT_KEYS.length]].push(task);
  }
  const step = (365 * DAY_MS) / Math.max(records, 1);
  for (let r = 0; r < records; r++) {
    const task = all[r % tasks];
    const begin = YEAR_START + Math.floor(r * step);
    task.timeRecords.push({
      startTime: new Date(begin).toISOString(),
      endTime: new Date(begin + RUN_SECONDS * 1000).toISOString(),
      duration: RUN_SECONDS,
    });
    task.totalTimeSpent += RUN_SECONDS;
    task.pomodoroCount += 1;
  }
  return serializeTasks(lists, []);
}

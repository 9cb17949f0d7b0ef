import { ref } from 'vue';
import { useCountdowns } from '../main/useCountdowns.js';
import { createClockState, useCornerClock } from '../main/useCornerClock.js';
import { createTask, emptyQuadrants } from '../main/taskStore.js';
import { createSteadyTimers } from '../shared/steadyTimers.js';

// The main page's timer state without a page: the quadrants holding the tasks named in
// `texts` (quadrant key → titles, ids counting from 1), the corner clock and the countdowns.
export function timerPage({ shell, texts = {}, timers = createSteadyTimers(), noteTick }) {
  const tasks = ref(emptyQuadrants());
  let id = 1;
  for (const [key, list] of Object.entries(texts)) {
    for (const text of list) {
      tasks.value[key].push(createTask({ text, description: '', dueDate: null }, id++));
    }
  }
  const clock = createClockState();
  const countdowns = useCountdowns({ tasks, clock, shell, timers, noteTick });
  const corner = useCornerClock({ clock, tasks, shell, timers, ...countdowns });
  return { tasks, clock, countdowns, corner };
}

import { ref } from 'vue';

// The per-task countdowns. Until they are wired in, no task ever runs: there is no active
// task, and starting, pausing or toggling one does nothing.
export function useCountdowns() {
  const activeTask = ref(null);
  function toggleTaskTimer() {}
  function pauseTaskTimer() {}
  return { activeTask, toggleTaskTimer, pauseTaskTimer };
}

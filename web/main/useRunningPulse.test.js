import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { effectScope, nextTick, ref } from 'vue';
import { useRunningPulse } from './useRunningPulse.js';
import { createSteadyTimers } from '../shared/steadyTimers.js';

let visibility;
beforeEach(() => {
  vi.useFakeTimers();
  visibility = 'visible';
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
  document.body.innerHTML = '<button class="timer-btn running"></button>';
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

it('steps the running button through a pulse a second, only while a task runs and is seen', async () => {
  const activeTask = ref(null);
  effectScope().run(() => useRunningPulse({ activeTask, timers: createSteadyTimers() }));
  const button = document.querySelector('.timer-btn');
  const opacities = (count) =>
    Array.from({ length: count }, () => (vi.advanceTimersByTime(250), button.style.opacity));

  activeTask.value = { id: 1 };
  await nextTick();
  expect(opacities(4)).toEqual(['0.9', '0.8', '0.9', '1']);

  // Minimised: no steps, no timer waking the page.
  visibility = 'hidden';
  document.dispatchEvent(new Event('visibilitychange'));
  expect(vi.getTimerCount()).toBe(0);
  visibility = 'visible';
  document.dispatchEvent(new Event('visibilitychange'));
  expect(opacities(2)).toEqual(['0.9', '0.8']);

  activeTask.value = null;
  await nextTick();
  expect(vi.getTimerCount()).toBe(0);
});

import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { effectScope, nextTick, ref } from 'vue';
import { useRunningPulse } from './useRunningPulse.js';
import { createSteadyTimers } from '../shared/steadyTimers.js';

let visibility;
beforeEach(() => {
  vi.useFakeTimers();
  visibility = 'visible';
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

it('steps through a pulse a second, only while a task runs and is seen', async () => {
  const activeTask = ref(null);
  const { step } = effectScope().run(() =>
    useRunningPulse({ activeTask, timers: createSteadyTimers() }),
  );
  const seen = [];
  const opacities = (count) =>
    Array.from({ length: count }, () => {
      vi.advanceTimersByTime(250);
      seen.push(step.value);
      return step.value.opacity;
    });

  vi.advanceTimersByTime(1000);
  expect(step.value).toBe(null);
  activeTask.value = { id: 1 };
  await nextTick();
  expect(opacities(4)).toEqual(['0.9', '0.8', '0.9', '1']);

  // Minimised: no steps, no timer waking the page. Shown again, the pulse starts over.
  visibility = 'hidden';
  document.dispatchEvent(new Event('visibilitychange'));
  expect(vi.getTimerCount()).toBe(0);
  visibility = 'visible';
  document.dispatchEvent(new Event('visibilitychange'));
  expect(opacities(2)).toEqual(['0.9', '0.8']);
  // Every step is a step of its own, also one whose opacity repeats an earlier one.
  expect(new Set(seen).size).toBe(seen.length);

  activeTask.value = null;
  await nextTick();
  expect(vi.getTimerCount()).toBe(0);
});

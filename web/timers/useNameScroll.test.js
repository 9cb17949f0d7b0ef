import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { effectScope, nextTick, ref, watch } from 'vue';
import { scrollOffset, useNameScroll } from './useNameScroll.js';

it.each([
  // width, ms into the scroll, offset in px
  [130, 0, 130],
  [130, 2000, 66],
  [130, 4000, 0],
  [130, 6000, -64],
  [130, 7999, -130],
  [130, 8000, 130],
  [131, 0, 132], // whole steps only
])('a box %i px wide, %i ms in: the name stands at %i px', (width, ms, offset) => {
  expect(scrollOffset(width, ms)).toBe(offset);
});

let visibility;
let scope;
let transforms;
let element;
beforeEach(() => {
  vi.useFakeTimers();
  visibility = 'visible';
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
  transforms = [];
  element = ref({ offsetWidth: 130 });
});
afterEach(() => {
  scope?.stop();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const px = (transform) => Number(/translateX\((-?\d+)px\)/.exec(transform)?.[1]);

it('moves the name one step at a time, each step drawn once, while it is long and seen', async () => {
  const active = ref(false);
  scope = effectScope();
  // Every transform the name is drawn with.
  const { transform } = scope.run(() => {
    const scroll = useNameScroll(element, active, { now: () => Date.now() });
    watch(scroll.transform, (value) => transforms.push(value), { flush: 'sync' });
    return scroll;
  });
  expect(vi.getTimerCount()).toBe(0);

  active.value = true;
  await nextTick();
  vi.advanceTimersByTime(7990);
  const steps = transforms.map(px);
  expect(steps[0]).toBe(130);
  expect(steps.at(-1)).toBe(-128);
  expect(steps.slice(1).every((x, i) => x === steps[i] - 2)).toBe(true);

  // Hidden by its ×: nothing wakes the page; shown again, it starts over from the right.
  visibility = 'hidden';
  document.dispatchEvent(new Event('visibilitychange'));
  expect(vi.getTimerCount()).toBe(0);
  visibility = 'visible';
  document.dispatchEvent(new Event('visibilitychange'));
  expect(px(transform.value)).toBe(130);

  // A short name stands still where the sheet puts it.
  active.value = false;
  await nextTick();
  expect(vi.getTimerCount()).toBe(0);
  expect(transform.value).toBe('');
});

import { onScopeDispose, ref, watch } from 'vue';

// A name too long for the floating clock crosses its box from right to left, from one box width
// right of its place to one box width left, in SCROLL_PERIOD_MS, again and again. The page moves
// it in steps of STEP_PX instead of leaving it to a CSS animation: while a CSS animation runs the
// web view draws sixty frames a second, and each frame of this small window costs a few
// milliseconds of processor time across the program's processes (a fifth of a core in all); a
// step costs one frame.
export const SCROLL_PERIOD_MS = 8000;
export const STEP_PX = 2;

// Where the name stands, in whole steps, `elapsedMs` into its scroll through a box `width` wide.
export function scrollOffset(width, elapsedMs) {
  const phase = (elapsedMs % SCROLL_PERIOD_MS) / SCROLL_PERIOD_MS;
  return Math.round((width * (1 - 2 * phase)) / STEP_PX) * STEP_PX;
}

// The scroll of the name in `element` (a template ref, measured for its width) while `active` (a
// ref) is true and the page can be seen: `transform`, the name's CSS transform, '' while it stands
// where the sheet puts it.
export function useNameScroll(
  element,
  active,
  {
    doc = document,
    now = () => globalThis.performance.now(),
    setInterval = (fn, ms) => globalThis.setInterval(fn, ms),
    clearInterval = (handle) => globalThis.clearInterval(handle),
  } = {},
) {
  const transform = ref('');
  let handle = null;
  let start = 0;

  function step() {
    const el = element.value;
    if (!el) return;
    transform.value = `translateX(${scrollOffset(el.offsetWidth, now() - start)}px)`;
  }

  function stop() {
    if (handle !== null) clearInterval(handle);
    handle = null;
  }

  function update() {
    const wanted = active.value && doc.visibilityState !== 'hidden';
    if (wanted && handle === null) {
      const width = element.value?.offsetWidth || 1;
      start = now();
      step();
      // One step's worth of time between calls: a call that finds the name where it was draws
      // nothing.
      handle = setInterval(step, (SCROLL_PERIOD_MS * STEP_PX) / (2 * width));
    } else if (!wanted && handle !== null) {
      stop();
    }
    if (!active.value) transform.value = '';
  }

  watch(active, update, { flush: 'post' });
  doc.addEventListener('visibilitychange', update);
  onScopeDispose(() => {
    stop();
    doc.removeEventListener('visibilitychange', update);
  });
  return { transform };
}

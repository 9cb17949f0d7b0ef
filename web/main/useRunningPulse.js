import { shallowRef, watch } from 'vue';

// The opacities of one pulse of the running task's ⏸, a second long: 1, 0.8 at the half, 1
// again. They are set a few times a second by a timer instead of by a CSS animation: while a
// CSS animation runs, the web view draws sixty frames a second, which costs about a quarter of
// a core here for as long as the task runs; each of these steps costs one frame.
const PULSE = ['1', '0.9', '0.8', '0.9'];

// The pulse of the running timer button while a task runs and the page can be seen (a minimised
// window's page is hidden: it draws nothing and needs no steps). `step` is the latest step,
// `{ opacity }`, a new object each time so that every step is heard, or null before the first;
// the running button takes each step as it comes, from the next one after it is drawn.
export function useRunningPulse({ activeTask, timers, doc = document }) {
  const step = shallowRef(null);
  let handle = null;
  let index = 0;

  function pulse() {
    index = (index + 1) % PULSE.length;
    step.value = { opacity: PULSE[index] };
  }

  function update() {
    const wanted = activeTask.value !== null && doc.visibilityState !== 'hidden';
    if (wanted && handle === null) {
      index = 0;
      handle = timers.setInterval(pulse, 1000 / PULSE.length);
    } else if (!wanted && handle !== null) {
      timers.clearInterval(handle);
      handle = null;
    }
  }

  watch(activeTask, update);
  doc.addEventListener('visibilitychange', update);
  return { step, pulse };
}

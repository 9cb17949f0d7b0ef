import { reactive, shallowRef } from 'vue';
import { COUNTDOWN_SECONDS } from './taskStore.js';
import { createTimerSends } from './timerSends.js';
import { runningTasks } from './useCountdowns.js';

// A press that moves the pointer further than this along either axis is a drag, not a click.
const CLICK_SLOP_PX = 5;
// How long after a drag the click that ends it (or a toggle from the floating clock) is ignored.
const AFTER_DRAG_MS = 100;

// What the corner clock shows. The task countdowns write it too, so it is made first and handed
// to both; one reactive object, so that a component given it redraws alone when it ticks.
export function createClockState() {
  return reactive({ clockSeconds: COUNTDOWN_SECONDS, clockRunning: false, clockInterval: null });
}

// The corner clock: a click (or the floating clock's toggle) switches every countdown off, or
// on with the first task, or with no task at all its own 25 minutes. The clock can be dragged
// anywhere in the page; a drag is not a click. `position` is where drags have put it, as the
// left, top and bottom of its style; null until the first one.
export function useCornerClock({
  clock,
  tasks,
  startTaskTimer,
  stopAllTasks,
  timers,
  shell,
  doc = document,
  setTimeout = (fn, ms) => globalThis.setTimeout(fn, ms),
}) {
  const { sendTimeUpdate } = createTimerSends(shell);
  const position = shallowRef(null);
  const drag = {
    clockPressed: false,
    clockMoved: false,
    clockDragOffsetX: 0,
    clockDragOffsetY: 0,
    clockDragStartX: 0,
    clockDragStartY: 0,
  };

  function firstTask() {
    for (const list of Object.values(tasks.value)) if (list.length > 0) return list[0];
    return null;
  }

  function clockTick() {
    if (runningTasks(tasks.value).length > 0 || clock.clockSeconds <= 0) return;
    clock.clockSeconds -= 1;
    sendTimeUpdate(clock.clockSeconds, clock.clockRunning);
  }

  function toggleClock() {
    if (drag.clockPressed || drag.clockMoved) return;
    if (clock.clockRunning) {
      stopAllTasks();
      return;
    }
    clock.clockRunning = true;
    const task = firstTask();
    if (task === null) clock.clockSeconds = COUNTDOWN_SECONDS;
    else startTaskTimer(task);
    sendTimeUpdate(clock.clockSeconds, clock.clockRunning);
    // While a task runs the clock's tick has nothing to do, and the clock goes off whenever the
    // task stops: only the clock counting by itself needs a timer that wakes the page.
    timers.clearInterval(clock.clockInterval);
    clock.clockInterval = task === null ? timers.setInterval(clockTick, 1000) : timers.idle();
  }

  // The press hands over the clock's element as `event.currentTarget`; only its box is read.
  function startClockDrag(event) {
    const box = event.currentTarget.getBoundingClientRect();
    drag.clockDragOffsetX = event.clientX - box.left;
    drag.clockDragOffsetY = event.clientY - box.top;
    drag.clockDragStartX = event.clientX;
    drag.clockDragStartY = event.clientY;
    drag.clockPressed = true;
    drag.clockMoved = false;
    doc.addEventListener('mousemove', onClockDragMove);
    doc.addEventListener('mouseup', endClockDrag);
    event.preventDefault();
    event.stopPropagation();
  }

  function onClockDragMove(event) {
    if (!drag.clockPressed) return;
    if (
      Math.abs(event.clientX - drag.clockDragStartX) > CLICK_SLOP_PX ||
      Math.abs(event.clientY - drag.clockDragStartY) > CLICK_SLOP_PX
    ) {
      drag.clockMoved = true;
    }
    position.value = {
      left: `${event.clientX - drag.clockDragOffsetX}px`,
      top: `${event.clientY - drag.clockDragOffsetY}px`,
      bottom: 'auto',
    };
  }

  function endClockDrag(event) {
    drag.clockPressed = false;
    doc.removeEventListener('mousemove', onClockDragMove);
    doc.removeEventListener('mouseup', endClockDrag);
    if (drag.clockMoved) {
      event.preventDefault();
      event.stopPropagation();
      setTimeout(() => {
        drag.clockMoved = false;
      }, AFTER_DRAG_MS);
    } else {
      drag.clockMoved = false;
    }
  }

  return { drag, position, toggleClock, clockTick, startClockDrag, onClockDragMove, endClockDrag };
}

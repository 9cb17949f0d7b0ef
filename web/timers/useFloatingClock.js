import { ref } from 'vue';
import { createSteadyTimers } from '../shared/steadyTimers.js';

const FULL_COUNTDOWN = 1500;
// How long after the toggle's answer the running state reported by events is still ignored:
// the main window's reports of the state before the toggle may still be on their way.
const TOGGLE_GUARD_MS = 500;

// The floating clock's state: a copy of the main window's countdown, set by its events and
// counted down here between them, and the start/pause button that toggles the main window's
// countdown. Its events, command and window come through the page's `shell`.
export function useFloatingClock({
  shell,
  timers = createSteadyTimers(),
  setTimeout = (fn, ms) => globalThis.setTimeout(fn, ms),
}) {
  const isRunning = ref(false);
  const timeLeft = ref(FULL_COUNTDOWN);
  const taskName = ref('');
  let localTimer = null;
  let isToggling = false;
  let unlistenUpdateTime = null;
  let unlistenUpdateTask = null;

  console.log('🔴 Initial isRunning:', isRunning.value);

  function localTick() {
    if (timeLeft.value > 0) {
      timeLeft.value -= 1;
      return;
    }
    stopCountdown();
    isRunning.value = false;
    console.log('🟡 Local timer completed, set isRunning to false');
  }

  // Never more than one timer: starting always stops the one that runs.
  function startCountdown() {
    stopCountdown();
    localTimer = timers.setInterval(localTick, 1000);
  }

  function stopCountdown() {
    if (localTimer === null) return;
    timers.clearInterval(localTimer);
    localTimer = null;
  }

  // The running state that an event carries; `lines` are that event's own console lines.
  function takeRunningState(running, lines) {
    if (isToggling) {
      console.log(lines.ignored);
      return;
    }
    lines.received(running);
    isRunning.value = running;
    console.log(lines.updated, running);
    if (running) {
      console.log(lines.starting);
      startCountdown();
      console.log(lines.started);
    } else {
      console.log(lines.pausing);
      stopCountdown();
      console.log(lines.paused);
    }
  }

  const timeLines = {
    ignored: '🟢 Ignoring update-time event while toggling',
    received(running) {
      console.log('🟢 Received isRunning update from main:', running);
      console.log('🟢 Current local isRunning before update:', isRunning.value);
    },
    updated: '🟢 Updated local isRunning to:',
    starting: '🟢 Starting local timer...',
    started: '🟢 Local timer started',
    pausing: '🟢 Pausing local timer...',
    paused: '🟢 Local timer paused',
  };

  const taskLines = {
    ignored: '🟣 Ignoring update-task event while toggling',
    received(running) {
      console.log('🟣 Received isRunning from update-task:', running);
    },
    updated: '🟣 Updated local isRunning to:',
    starting: '🟣 Starting local timer from update-task...',
    started: '🟣 Local timer started from update-task',
    pausing: '🟣 Pausing local timer from update-task...',
    paused: '🟣 Local timer paused from update-task',
  };

  function onUpdateTime(event) {
    const payload = event?.payload ?? {};
    console.log('=== Received update-time event ===');
    console.log('Event payload:', payload);
    if (payload.timeLeft !== undefined) {
      timeLeft.value = payload.timeLeft;
      console.log('✅ Time updated to:', payload.timeLeft);
      // A stopped, reset countdown: the clock shows its placeholder again.
      if (payload.timeLeft === FULL_COUNTDOWN && payload.isRunning === false) {
        taskName.value = '';
        console.log('✅ Task name cleared');
      }
    }
    if (payload.isRunning !== undefined) takeRunningState(payload.isRunning, timeLines);
  }

  function onUpdateTask(event) {
    const payload = event?.payload ?? {};
    console.log('=== Received update-task event ===');
    console.log('Event payload:', payload);
    if (payload.taskName) {
      taskName.value = payload.taskName;
      console.log('✅ Task name updated to:', payload.taskName);
    }
    if (payload.timeLeft !== undefined) {
      timeLeft.value = payload.timeLeft;
      console.log('✅ Time updated to:', payload.timeLeft);
    }
    if (payload.isRunning !== undefined) takeRunningState(payload.isRunning, taskLines);
  }

  async function toggleFloatingTimer() {
    if (isToggling) {
      console.log('🔵 Already toggling, ignoring duplicate click');
      return;
    }
    const running = !isRunning.value;
    console.log('🔵 Toggling timer from', isRunning.value, 'to', running);
    isRunning.value = running;
    isToggling = true;
    console.log('🔵 Updated local isRunning to:', running);
    if (running) {
      console.log('🔵 Starting local timer...');
      if (timeLeft.value === 0) {
        timeLeft.value = FULL_COUNTDOWN;
        console.log('🔵 Time reset to 25 minutes');
      }
      startCountdown();
      console.log('🔵 Local timer started');
    } else {
      console.log('🔵 Pausing local timer...');
      stopCountdown();
      console.log('🔵 Local timer paused');
    }
    try {
      console.log('🔵 Sending toggle_pomodoro_timer command...');
      await shell.invoke('toggle_pomodoro_timer');
      console.log('🔵 Sent toggle_pomodoro_timer command');
      setTimeout(() => {
        isToggling = false;
        console.log('🔵 Reset isToggling flag');
      }, TOGGLE_GUARD_MS);
    } catch (err) {
      // The local change stays; only the guard ends at once.
      console.error('🔴 Failed to toggle timer:', err);
      isToggling = false;
    }
  }

  async function startWindowDrag() {
    try {
      await shell.currentWindow().startDragging();
    } catch (err) {
      console.error('Failed to start dragging:', err);
    }
  }

  // Only hides the window: the page, its listeners and its countdown carry on.
  async function closeFloatingWindow() {
    console.log('🔴 Close button clicked, trying to close window...');
    try {
      await shell.currentWindow().hide();
      console.log('🔴 Window hidden successfully');
    } catch (err) {
      console.error('🔴 Failed to close window:', err);
    }
  }

  // A refused registration rejects, which ends the step: the later one is not attempted.
  async function mount() {
    console.log('DraggablePomodoro mounted, setting up event listeners...');
    unlistenUpdateTime = await shell.listen('update-time', onUpdateTime);
    unlistenUpdateTask = await shell.listen('update-task', onUpdateTask);
  }

  function unmount() {
    if (unlistenUpdateTime) unlistenUpdateTime();
    if (unlistenUpdateTask) unlistenUpdateTask();
    stopCountdown();
    console.log('DraggablePomodoro unmounted, cleaned up event listeners');
  }

  return {
    isRunning,
    timeLeft,
    taskName,
    onUpdateTime,
    onUpdateTask,
    toggleFloatingTimer,
    startWindowDrag,
    closeFloatingWindow,
    mount,
    unmount,
  };
}

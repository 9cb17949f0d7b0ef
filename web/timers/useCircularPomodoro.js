import { computed, ref } from 'vue';
import { useLocalCountdown } from './shared/localCountdown.js';
import { TOTAL_SECONDS, circleStyle, progressPercent } from './shared/ringProgress.js';
import { receive, sendGuarded, takeTimeLeft } from './shared/timerEvents.js';

// The ring countdown: a task name, a ring that fills as time passes, its own start/pause (it
// never reports to the main window), a pin and a close button. Its commands and events go
// through the page's `shell`.
export function useCircularPomodoro({ shell }) {
  const totalSeconds = TOTAL_SECONDS;
  const isRunning = ref(false);
  const timeLeft = ref(totalSeconds);
  const taskName = ref('工作任务');
  const alwaysOnTop = ref(true);
  let unlistenUpdateTask = null;
  let unlistenUpdateTime = null;

  const { localTimer, startLocalTimer, stopLocalTimer, followRunningState } = useLocalCountdown(
    timeLeft,
    () => {
      isRunning.value = false;
      timeLeft.value = totalSeconds;
      // The shell turns the page's alert into its message dialog, which does not block.
      globalThis.alert(`任务"${taskName.value}"的番茄时间完成！`);
    },
  );

  const percent = computed(() => progressPercent(timeLeft.value, totalSeconds));
  const style = computed(() => circleStyle(percent.value));

  // Every variant restarts the ring at 25:00; only an explicit false keeps it from counting.
  function onUpdateTask(event) {
    const payload = receive('update-task', event);
    if (typeof payload.taskName === 'string' && payload.taskName !== '') {
      taskName.value = payload.taskName;
      console.log('✅ Task name updated to:', payload.taskName);
    }
    timeLeft.value = totalSeconds;
    console.log('✅ Time set to 25 minutes');
    if ((payload.autoStart ?? true) === true) {
      console.log('🔄 Auto starting timer...');
      isRunning.value = true;
      startLocalTimer();
      console.log('✅ Auto started timer');
    }
  }

  function onUpdateTime(event) {
    const payload = receive('update-time', event);
    takeTimeLeft(payload, timeLeft);
    if (payload.isRunning === undefined) return;
    isRunning.value = payload.isRunning;
    console.log('✅ Running status updated to:', payload.isRunning);
    followRunningState(payload.isRunning);
  }

  function toggleLocalTimer() {
    if (isRunning.value) {
      stopLocalTimer();
      isRunning.value = false;
    } else {
      startLocalTimer();
      isRunning.value = true;
    }
  }

  // The icon changes only once the shell has pinned or unpinned the window.
  async function toggleAlwaysOnTop() {
    const next = !alwaysOnTop.value;
    const failure = 'Failed to toggle always on top:';
    if (!(await sendGuarded(shell, failure, 'set_always_on_top', { alwaysOnTop: next }))) return;
    alwaysOnTop.value = next;
    console.log('Toggled always on top to:', next);
  }

  const closeTimerWindow = () => sendGuarded(shell, 'Failed to close window:', 'close_window');
  const dragTimerWindow = () => sendGuarded(shell, 'Failed to start dragging:', 'start_dragging');

  // A refused registration rejects out of here, so the later one is never asked for.
  async function setUp() {
    console.log('CircularPomodoro mounted, setting up event listeners...');
    unlistenUpdateTask = await shell.listen('update-task', onUpdateTask);
    unlistenUpdateTime = await shell.listen('update-time', onUpdateTime);
  }

  function tearDown() {
    stopLocalTimer();
    unlistenUpdateTask?.();
    unlistenUpdateTime?.();
  }

  return {
    totalSeconds,
    isRunning,
    timeLeft,
    taskName,
    localTimer,
    alwaysOnTop,
    progressPercent: percent,
    circleStyle: style,
    onUpdateTask,
    onUpdateTime,
    toggleLocalTimer,
    toggleAlwaysOnTop,
    closeTimerWindow,
    dragTimerWindow,
    setUp,
    tearDown,
  };
}

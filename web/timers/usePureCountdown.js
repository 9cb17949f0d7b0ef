import { computed, ref } from 'vue';
import { useLocalCountdown } from './shared/localCountdown.js';
import { TOTAL_SECONDS, circleStyle, progressPercent } from './shared/ringProgress.js';
import { receive, takeTimeLeft } from './shared/timerEvents.js';

// The ring and the time, nothing to press: it follows the timer events and counts down on its
// own between them. It keeps no running flag: it counts while its interval exists. The events
// come through the page's `shell`.
export function usePureCountdown({ shell }) {
  const totalSeconds = TOTAL_SECONDS;
  const timeLeft = ref(totalSeconds);
  let unlistenUpdateTime = null;
  let unlistenUpdateTask = null;

  const { localTimer, startLocalTimer, stopLocalTimer, followRunningState } = useLocalCountdown(
    timeLeft,
    () => {
      timeLeft.value = totalSeconds;
    },
  );

  const percent = computed(() => progressPercent(timeLeft.value, totalSeconds));
  const style = computed(() => circleStyle(percent.value));

  function onUpdateTime(event) {
    const payload = receive('update-time', event);
    takeTimeLeft(payload, timeLeft);
    if (payload.isRunning === undefined) return;
    console.log('✅ Running status updated to:', payload.isRunning);
    followRunningState(payload.isRunning);
  }

  // Back to 25:00 always; only a true autoStart (re)starts the countdown, so the floating
  // clock's state variant leaves a running or stopped countdown as it is.
  function onUpdateTask(event) {
    const payload = receive('update-task', event);
    timeLeft.value = totalSeconds;
    console.log('✅ Time set to 25 minutes');
    if (payload.autoStart === true) {
      console.log('🔄 Auto starting timer...');
      startLocalTimer();
      console.log('✅ Auto started timer');
    }
  }

  async function setUp() {
    console.log('PureCountdown mounted, setting up event listeners...');
    unlistenUpdateTime = await shell.listen('update-time', onUpdateTime);
    unlistenUpdateTask = await shell.listen('update-task', onUpdateTask);
  }

  function tearDown() {
    stopLocalTimer();
    unlistenUpdateTime?.();
    unlistenUpdateTask?.();
  }

  return {
    totalSeconds,
    timeLeft,
    localTimer,
    progressPercent: percent,
    circleStyle: style,
    onUpdateTime,
    onUpdateTask,
    setUp,
    tearDown,
  };
}

import { ref } from 'vue';
import { receive, sendGuarded, takeTimeLeft } from './timerEvents.js';

// A text timer shows the last time that an update-time event carried, or 25:00 after an
// update-task; it never counts by itself. `name` is the component's name in its console lines.
// Its command and events go through the page's `shell`.
export function useTextTimer({ name, shell }) {
  const timeLeft = ref(1500);
  let unlistenUpdateTime = null;
  let unlistenUpdateTask = null;

  function onUpdateTime(event) {
    const payload = receive('update-time', event);
    takeTimeLeft(payload, timeLeft);
    if (payload.isRunning !== undefined) {
      console.log('✅ Running status updated to:', payload.isRunning);
    }
  }

  function onUpdateTask(event) {
    const payload = receive('update-task', event);
    timeLeft.value = 1500;
    console.log('✅ Time set to 25 minutes');
    if (payload.autoStart === true) {
      console.log('🔄 Auto starting timer...');
      console.log('✅ Auto started timer');
    }
  }

  const closeTimerWindow = () => sendGuarded(shell, 'Failed to close window:', 'close_window');

  async function setUp() {
    console.log(`${name} mounted, setting up event listeners...`);
    unlistenUpdateTime = await shell.listen('update-time', onUpdateTime);
    unlistenUpdateTask = await shell.listen('update-task', onUpdateTask);
  }

  function tearDown() {
    unlistenUpdateTime?.();
    unlistenUpdateTask?.();
    console.log(`${name} unmounted, cleaned up event listeners`);
  }

  return { timeLeft, onUpdateTime, onUpdateTask, closeTimerWindow, setUp, tearDown };
}

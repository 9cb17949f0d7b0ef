import { ref } from 'vue';

// The one-second countdown that a timer page runs between events. `timeLeft` is the page's
// shown time; `onZero` runs on the tick that finds it at 0, after the countdown has stopped.
// At most one interval exists: starting again replaces the one that runs.
export function useLocalCountdown(timeLeft, onZero) {
  const localTimer = ref(null);

  function stopLocalTimer() {
    if (localTimer.value === null) return;
    clearInterval(localTimer.value);
    localTimer.value = null;
    console.log('Timer stopped');
  }

  function localTick() {
    if (timeLeft.value > 0) {
      timeLeft.value -= 1;
      return;
    }
    stopLocalTimer();
    onZero();
  }

  function startLocalTimer() {
    stopLocalTimer();
    localTimer.value = setInterval(localTick, 1000);
    console.log('Timer started');
  }

  const counting = () => localTimer.value !== null;

  // An update-time's running state: start when stopped, stop when counting. A countdown that
  // already runs keeps its one-second rhythm.
  function followRunningState(running) {
    if (running && !counting()) {
      console.log('🔄 Starting timer based on time-update event...');
      startLocalTimer();
      console.log('✅ Timer started from time-update event');
    } else if (!running && counting()) {
      console.log('🔄 Stopping timer based on time-update event...');
      stopLocalTimer();
      console.log('✅ Timer stopped from time-update event');
    }
  }

  return { localTimer, startLocalTimer, stopLocalTimer, followRunningState };
}

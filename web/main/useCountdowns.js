import { ref, toRaw } from 'vue';
import { COUNTDOWN_SECONDS, addTimeRecord } from './taskStore.js';
import { formatTime } from './formatTime.js';
import { createTimerSends } from './timerSends.js';
import { createSteadyTimers } from '../shared/steadyTimers.js';

export { formatTime };

// Every running task of the quadrants, quadrant by quadrant and each list in order.
export function runningTasks(tasks) {
  const running = [];
  for (const list of Object.values(tasks)) {
    for (const task of list) if (task.isRunning) running.push(task);
  }
  return running;
}

// The per-task countdowns of 25 minutes, at most one running at a time, with the corner clock
// following the running task. `tasks` is the ref of the four quadrant lists, `clock` the corner
// clock's state (see useCornerClock). Every run segment is added to the task's time records.
// A segment lasts what the countdown counted: measured on `timers`' monotonic clock, which a
// change of the system's clock or a suspend does not move, while its start and end are the
// wall clock's (`now`). `noteTick` hears of each tick before it lowers a task's time. The timer
// windows hear of the countdowns, and the user of a completed one, through the page's `shell`.
export function useCountdowns({
  tasks,
  clock,
  shell,
  timers = createSteadyTimers(),
  now = () => new Date(),
  noteTick = () => {},
}) {
  const activeTask = ref(null);
  const { sendTaskUpdate, sendTimeUpdate } = createTimerSends(shell);
  // Running task → the monotonic time its segment began.
  const segmentStarts = new WeakMap();

  const isActive = (task) => activeTask.value !== null && activeTask.value.id === task.id;

  function stopInterval(task) {
    timers.clearInterval(task.timerInterval);
    task.timerInterval = null;
  }

  function switchClockOff() {
    timers.clearInterval(clock.clockInterval);
    clock.clockInterval = null;
    clock.clockRunning = false;
  }

  // Closes a run segment of `elapsedMs` counted between the wall-clock times `start` and
  // `end`: whole seconds, nothing for less than one.
  function recordTimeSegment(task, start, end, elapsedMs) {
    const seconds = Math.floor(elapsedMs / 1000);
    if (seconds > 0) addTimeRecord(task, new Date(start), new Date(end), seconds);
  }

  function closeSegment(task, end) {
    const started = segmentStarts.get(toRaw(task));
    segmentStarts.delete(toRaw(task));
    const elapsed = started === undefined ? 0 : timers.now() - started;
    recordTimeSegment(task, task.currentSegmentStart, end, elapsed);
  }

  function startTaskTimer(task) {
    if (runningTasks(tasks.value).length > 0) return;
    if (task.timeLeft === 0) task.timeLeft = COUNTDOWN_SECONDS;
    activeTask.value = task;
    task.isRunning = true;
    task.currentSegmentStart = now();
    // Stored with the task: a run ended with the page is recorded at the next mount from it.
    task.segmentStartTimeLeft = task.timeLeft;
    segmentStarts.set(toRaw(task), timers.now());
    sendTaskUpdate(task.text, task.timeLeft, true);
    task.timerInterval = timers.setInterval(() => taskTick(task), 1000);
    clock.clockSeconds = task.timeLeft;
    if (!clock.clockRunning) {
      // The clock follows the task and has nothing to count itself.
      clock.clockInterval = timers.idle();
      clock.clockRunning = true;
    }
    sendTimeUpdate(clock.clockSeconds, true);
  }

  function taskTick(task) {
    if (task.timeLeft > 0) {
      noteTick();
      task.timeLeft -= 1;
      clock.clockSeconds = task.timeLeft;
      sendTimeUpdate(clock.clockSeconds, true);
    } else {
      completeTaskPomodoro(task);
    }
  }

  function completionMessage(task) {
    return [
      `任务"${task.text}"的番茄时间完成！`,
      `本次专注时长：${formatTime(task.customTime * 60)}`,
      `累计完成：${task.pomodoroCount}个番茄钟`,
    ].join('\n');
  }

  function completeTaskPomodoro(task) {
    closeSegment(task, now());
    task.pomodoroCount += 1;
    stopInterval(task);
    task.isRunning = false;
    if (isActive(task)) activeTask.value = null;
    if (clock.clockRunning) {
      switchClockOff();
      clock.clockSeconds = COUNTDOWN_SECONDS;
    }
    const message = completionMessage(task);
    if (shell.isInShell()) {
      sendTimeUpdate(COUNTDOWN_SECONDS, false);
      // Not waited for; a dialog that cannot be shown changes nothing.
      try {
        shell.dialog.message(message, { title: '提示' }).catch(() => {});
      } catch {
        // Same: nothing to undo.
      }
    } else {
      console.log(message);
    }
  }

  function pauseTaskTimer(task) {
    closeSegment(task, now());
    task.isRunning = false;
    stopInterval(task);
    if (isActive(task)) activeTask.value = null;
    if (clock.clockRunning) {
      switchClockOff();
      clock.clockSeconds = COUNTDOWN_SECONDS;
    }
    sendTimeUpdate(COUNTDOWN_SECONDS, false);
  }

  function stopAllTasks() {
    const end = now();
    for (const task of runningTasks(tasks.value)) {
      closeSegment(task, end);
      task.isRunning = false;
      stopInterval(task);
    }
    activeTask.value = null;
    if (clock.clockRunning) {
      switchClockOff();
      sendTimeUpdate(clock.clockSeconds, false);
    }
  }

  // The quadrant key comes with the button's event and is not needed.
  function toggleTaskTimer(quadrant, task) {
    if (task.isRunning) pauseTaskTimer(task);
    else startTaskTimer(task);
  }

  return {
    activeTask,
    toggleTaskTimer,
    startTaskTimer,
    taskTick,
    completeTaskPomodoro,
    pauseTaskTimer,
    stopAllTasks,
    recordTimeSegment,
    formatTime,
  };
}

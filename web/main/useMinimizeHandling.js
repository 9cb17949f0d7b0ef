import { ref } from 'vue';
import { runningTasks } from './useCountdowns.js';

// What the page does when the main window is minimised and restored, and when the floating
// clock's start/pause button is pressed; and the opening of the floating clock itself. While
// the window is minimised the mini window strip shows one task: the record itself, so that it
// follows the task's name, time and running state. The window's events and the floating clock
// come through the page's `shell`.
export function useMinimizeHandling({ tasks, activeTask, clock, closeMenu, toggleClock, shell }) {
  const miniVisible = ref(false);
  const miniTask = ref(null);

  function chooseMiniTask() {
    const [running] = runningTasks(tasks.value);
    if (running) {
      console.log('Selected running task:', running.text);
      return running;
    }
    for (const list of Object.values(tasks.value)) {
      if (list.length > 0) {
        console.log('Selected first task:', list[0].text);
        return list[0];
      }
    }
    console.log('No tasks available');
    return null;
  }

  async function openFloatingWindow() {
    closeMenu();
    if (!shell.isInShell()) return;
    const task = activeTask.value;
    const args = task
      ? { taskName: task.text, timeLeft: task.timeLeft, isRunning: task.isRunning }
      : { taskName: '', timeLeft: clock.clockSeconds, isRunning: clock.clockRunning };
    try {
      await shell.invoke('open_draggable_pomodoro_window', args);
    } catch (err) {
      console.error('Failed to open desktop floating ball:', err);
    }
  }

  function onWindowMinimize(event) {
    console.log('Window minimized event:', event);
    miniVisible.value = true;
    miniTask.value = chooseMiniTask();
    console.log('Auto opening floating window on window minimize');
    openFloatingWindow();
  }

  function onWindowRestore(event) {
    console.log('Window restored event:', event);
    miniVisible.value = false;
    miniTask.value = null;
    console.log('Keeping desktop floating ball visible on window restore');
  }

  function onToggleTimer(event) {
    console.log('Toggle timer event received:', event);
    toggleClock();
  }

  // One mount step: registers a handler and resolves to its stop function, or to null when the
  // registration failed (the page then never hears of that event).
  async function listenStep(eventName, handler, registered, failed) {
    try {
      const stop = await shell.listen(eventName, handler);
      console.log(registered);
      return stop;
    } catch (err) {
      console.error(failed, err);
      return null;
    }
  }

  // The three listener steps of the mount sequence, in their order.
  const listenMinimize = () =>
    listenStep(
      'vexil://window-minimize',
      onWindowMinimize,
      'Window minimize listener registered',
      'Error registering window minimize listener:',
    );
  const listenRestore = () =>
    listenStep(
      'vexil://window-restore',
      onWindowRestore,
      'Window restore listener registered',
      'Error registering window restore listener:',
    );
  const listenToggleTimer = () =>
    listenStep(
      'toggle-timer',
      onToggleTimer,
      'Toggle timer listener registered',
      'Error registering toggle timer listener:',
    );

  return {
    miniVisible,
    miniTask,
    onWindowMinimize,
    onWindowRestore,
    onToggleTimer,
    openFloatingWindow,
    listenMinimize,
    listenRestore,
    listenToggleTimer,
  };
}

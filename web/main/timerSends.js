// The main window's timer state, sent to the native side for the timer windows. Nothing waits
// for the answers: a failed send is written to the console and changes nothing. Outside the
// shell there is no receiver, so nothing is sent.
export function createTimerSends(shell) {
  function send(command, args, failure) {
    if (!shell.isInShell()) return;
    try {
      shell.invoke(command, args).catch((err) => console.error(failure, err));
    } catch (err) {
      console.error(failure, err);
    }
  }

  return {
    sendTaskUpdate: (taskName, timeLeft, isRunning) =>
      send('send_task_update', { taskName, timeLeft, isRunning }, 'Failed to send task update:'),
    sendTimeUpdate: (timeLeft, isRunning) =>
      send('send_time_update', { timeLeft, isRunning }, 'Failed to send time update:'),
  };
}

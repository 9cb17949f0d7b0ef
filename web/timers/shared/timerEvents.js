// What every timer page does first with an event: note it on the console and take its payload.
export function receive(name, event) {
  const payload = event.payload ?? {};
  console.log(`=== Received ${name} event ===`);
  console.log('Event payload:', payload);
  return payload;
}

// Shows the payload's time, when it carries one.
export function takeTimeLeft(payload, timeLeft) {
  if (payload.timeLeft === undefined) return;
  timeLeft.value = payload.timeLeft;
  console.log('✅ Time updated to:', payload.timeLeft);
}

// Sends a native command through the page's `shell` and waits for it; a failure goes to the
// console under `failure` and changes nothing else. Whether the command was answered.
export async function sendGuarded(shell, failure, cmd, args = {}) {
  try {
    await shell.invoke(cmd, args);
    return true;
  } catch (err) {
    console.error(failure, err);
    return false;
  }
}

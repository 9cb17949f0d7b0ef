// Keeps the program's own copy of the stored form in step with the page's saves. Local storage
// hides a failed disk write, so the copy is what makes a change durable: every change is written
// at once, but a running countdown's plain tick (one a second) only within `tickDelay`, since it
// is the one change that a lost copy can give back from the countdown itself. One write at a
// time; changes made meanwhile go over as one, with the newest text.
//
// A failed write is a failed save: `onFailed(error)` hears once per series of failures, and the
// copy is tried again at the next change and every `retryDelay` while the series lasts, so that
// room made later is used even when nothing changes any more.
export function createTaskCopy({
  write,
  onFailed = () => {},
  setTimeout = (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout = (handle) => globalThis.clearTimeout(handle),
  tickDelay = 60_000,
  retryDelay = 30_000,
}) {
  let latest = null; // { generation, text, save } of the last save
  let saves = 0; // saves so far, ticks included
  let written = 0; // the save whose text is on disk
  let writing = false;
  let due = false; // latest must go over as soon as the write under way is done
  let failing = false;
  let tickTimer = null;
  let retryTimer = null;

  const behind = () => latest !== null && latest.save > written;

  function stop(timer) {
    if (timer !== null) clearTimeout(timer);
    return null;
  }

  function flush() {
    if (writing || !behind()) return;
    due = false;
    tickTimer = stop(tickTimer);
    const { generation, text, save } = latest;
    writing = true;
    let attempt;
    try {
      attempt = Promise.resolve(write(generation, text));
    } catch (err) {
      attempt = Promise.reject(err);
    }
    attempt.then(
      () => settled(save, null),
      (err) => settled(save, err ?? new Error('the copy could not be written')),
    );
  }

  function settled(save, error) {
    writing = false;
    if (error === null) {
      written = Math.max(written, save);
      failing = false;
      retryTimer = stop(retryTimer);
    } else {
      if (!failing) {
        failing = true;
        onFailed(typeof error === 'string' ? new Error(error) : error);
      }
      if (retryTimer === null) {
        retryTimer = setTimeout(() => {
          retryTimer = null;
          flush();
        }, retryDelay);
      }
      return;
    }
    if (due) flush();
    else if (behind()) waitForTicks();
  }

  function waitForTicks() {
    if (tickTimer !== null) return;
    tickTimer = setTimeout(() => {
      tickTimer = null;
      flush();
    }, tickDelay);
  }

  // A save of `text` as `generation`; `tick` when all it changed was a running countdown's time.
  function saved(generation, text, { tick = false } = {}) {
    saves += 1;
    latest = { generation, text, save: saves };
    if (tick) {
      // While writes fail, the retry takes the ticks along.
      if (!failing) waitForTicks();
      return;
    }
    due = true;
    flush();
  }

  // Whether the copy is behind the last save, and whether its writes fail.
  const state = () => ({ behind: behind(), failing });

  return { saved, state };
}

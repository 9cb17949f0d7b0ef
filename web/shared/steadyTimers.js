// Repeating timers that keep to the clock. The k-th call of a timer started at t0 is due at
// t0 + k × period on the monotonic clock, and each wait is measured from now to that moment, so
// a call that comes late never pushes the later ones back: a page's plain interval fires a
// little late at every tick, and over a 25-minute countdown those lateness add up to seconds.
// After a long stall the calls that are due come one after another, each on a task of its own.
//
// Handles are small whole numbers, like those of the platform's timers, and stay the same for
// the life of a timer. `idle()` gives a handle with no timer behind it, for an interval that
// has nothing to do. `now()` reads the monotonic clock the timers keep to, in milliseconds.
export function createSteadyTimers({
  now = () => globalThis.performance.now(),
  setTimeout = (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout = (handle) => globalThis.clearTimeout(handle),
} = {}) {
  // Handle → the platform timeout of its next call (null for an idle handle).
  const pending = new Map();
  let nextHandle = 1;

  function setInterval(fn, period) {
    const handle = nextHandle++;
    const start = now();
    let calls = 0;
    function scheduleNext() {
      calls += 1;
      const wait = Math.max(0, start + calls * period - now());
      pending.set(handle, setTimeout(fire, wait));
    }
    // The next call is scheduled first, so that `fn` may clear its own timer.
    function fire() {
      if (!pending.has(handle)) return;
      scheduleNext();
      fn();
    }
    scheduleNext();
    return handle;
  }

  function idle() {
    const handle = nextHandle++;
    pending.set(handle, null);
    return handle;
  }

  function clearInterval(handle) {
    if (!pending.has(handle)) return;
    const timeout = pending.get(handle);
    pending.delete(handle);
    if (timeout !== null) clearTimeout(timeout);
  }

  return { setInterval, clearInterval, idle, now };
}

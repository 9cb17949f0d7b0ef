// Invoke round trips measured inside the real program's pages, through WebKit's script message
// handler and back: page → native command → answer, and a send_time_update until all five
// update-time copies have reached the listening page. WebKit gives pages a clock with 1 ms
// steps, so calls are timed in batches of BATCH and p50/p99 are taken over the batches' means.
import { startSession, switchToLabel } from '../../tests/e2e/harness.js';

const CALLS = Number(process.env.CALLS ?? 2000);
const BATCH = 20;

// Runs `calls` invokes one after another in the current page, `copies` update-time events
// awaited after each; resolves to the mean duration (ms) of each batch of `batch` calls.
const timedCalls = `
  const [cmd, args, calls, batch, copies, done] = arguments;
  const ipc = window.vexilIpc;
  const means = [];
  let finished = 0, started = 0, answered = false, heard = 0;
  const next = () => {
    if (finished % batch === 0) {
      if (finished > 0) means.push((performance.now() - started) / batch);
      started = performance.now();
    }
    if (finished === calls) { window.__heard = null; done(means); return; }
    answered = false; heard = 0;
    ipc.invoke(cmd, args).then(() => { answered = true; settle(); });
  };
  const settle = () => { if (answered && heard >= copies) { finished++; next(); } };
  window.__heard = () => { heard++; settle(); };
  next();
`;

// The page listens to update-time once; each copy goes to whichever run is measuring.
const listen = `
  const done = arguments[0];
  const ipc = window.vexilIpc;
  const handler = ipc.addHandler(() => window.__heard && window.__heard());
  ipc.invoke('plugin:event|listen', { event: 'update-time', handler }).then(done, done);
`;

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

const line = (name, values) =>
  `${name.padEnd(44)} p50 ${percentile(values, 50).toFixed(3).padStart(7)} ms   p99 ${percentile(values, 99).toFixed(3).padStart(7)} ms`;

const session = await startSession();
try {
  const { driver } = session;
  await driver.manage().setTimeouts({ script: 300000 });
  await switchToLabel(driver, '可拖动番茄钟');
  await driver.executeAsyncScript(listen);
  const run = (cmd, args, copies) =>
    driver.executeAsyncScript(timedCalls, cmd, args, CALLS, BATCH, copies);
  await run('greet', { name: 'warm-up' }, 0);
  console.log(
    `ipc in the real program: ${CALLS} calls each from the floating clock's page, means of batches of ${BATCH}`,
  );
  console.log(line('greet (answered on the event loop)', await run('greet', { name: 'b' }, 0)));
  console.log(
    line(
      'send_time_complete (on the worker pool)',
      await run('send_time_complete', { taskName: 'b', pomodoroCount: 1 }, 0),
    ),
  );
  console.log(
    line(
      'send_time_update + its 5 update-time copies',
      await run('send_time_update', { timeLeft: 1499, isRunning: true }, 5),
    ),
  );
} finally {
  await session.stop();
}

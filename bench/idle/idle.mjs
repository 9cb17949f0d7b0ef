// The program at rest: processor time and wake-ups (voluntary and involuntary context switches
// of every thread) of its whole process tree, the program and WebKit's processes, over
// IDLE_SECONDS (default 60) after SETTLE_SECONDS (default 10):
//   idle         started without automation and left alone;
//   1 Hz stream  a script in the main page invokes send_time_update once a second through the
//                shell's invoke helper, as a running countdown does, and the floating clock's
//                page listens to update-time, so that the five copies of each reach a page.
//
//   KESTREL_BUILD_DIR=build node bench/idle/idle.mjs
//
// PROGRAM_ENV as in bench/lib/program.mjs. Prints figures; asserts nothing.
import { treeUsage } from '../lib/proc.mjs';
import { pageInvoke, sleep, startProgram, switchToPage } from '../lib/program.mjs';
import { fixed, printTable, recordFigures } from '../lib/stats.mjs';

const SECONDS = Number(process.env.IDLE_SECONDS ?? 60);
const SETTLE_SECONDS = Number(process.env.SETTLE_SECONDS ?? 10);

async function measure(session) {
  await sleep(SETTLE_SECONDS * 1000);
  return treeUsage(session.app.pid, SECONDS);
}

async function idle() {
  const session = await startProgram({ automation: false });
  try {
    await session.app.out.waitFor('Tasks loaded successfully', 30000);
    return await measure(session);
  } finally {
    await session.stop();
  }
}

const listen = `
  const done = arguments[0];
  ${pageInvoke}
  invoke('plugin:event|listen', { event: 'update-time', handler: 8100001 }).then(
    () => done(null), (err) => done(String(err)));
`;

const countdown = `
  ${pageInvoke}
  window.__benchAnswers = 0;
  let left = 1500;
  setInterval(() => {
    left = left > 0 ? left - 1 : 1500;
    invoke('send_time_update', { timeLeft: left, isRunning: true }).then(() => window.__benchAnswers++);
  }, 1000);
`;

async function stream() {
  const session = await startProgram();
  try {
    await switchToPage(session, '可拖动番茄钟');
    const refused = await session.driver.executeAsyncScript(listen);
    if (refused) throw new Error(`the floating clock cannot listen: ${refused}`);
    await switchToPage(session, 'main');
    await session.driver.executeScript(countdown);
    const usage = await measure(session);
    const answers = await session.driver.executeScript('return window.__benchAnswers');
    const expected = SECONDS + SETTLE_SECONDS;
    if (answers < expected - 3)
      console.log(`  (only ${answers} of about ${expected} calls were answered)`);
    return usage;
  } finally {
    await session.stop();
  }
}

const rows = [];
const figures = {};
for (const [key, name, run] of [
  ['idle', 'idle', idle],
  ['stream', '1 Hz send_time_update', stream],
]) {
  const usage = await run();
  figures[key] = usage.total;
  const row = (label, e) => [label, fixed(e.cpuMsPerS, 2), fixed(e.wakeupsPerS, 1), e.threads];
  rows.push(row(`${name}: whole tree`, usage.total));
  for (const e of usage.perProcess) rows.push(row(`  ${e.name}`, e));
  if (usage.endedThreads)
    rows.push([`  (${usage.endedThreads} threads ended during it)`, '', '', '']);
}
console.log(`idle: process tree over ${SECONDS} s after ${SETTLE_SECONDS} s of rest`);
printTable(['state', 'cpu ms/s', 'wakeups/s', 'threads'], rows);
recordFigures('idle', figures);

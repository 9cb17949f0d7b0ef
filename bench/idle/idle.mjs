// The program at rest: processor time, wake-ups (voluntary context switches) and preemptions
// (involuntary ones) of its whole process tree, the program and WebKit's processes, over
// IDLE_SECONDS (default 60) after SETTLE_SECONDS (default 10):
//   idle         started without automation and left alone;
//   1 Hz stream  a script in the main page invokes send_time_update once a second through the
//                shell's invoke helper, as a running countdown does, and the floating clock's
//                page listens to update-time, so that the five copies of each reach a page;
//   rest         one stored task, nothing running: what the three below are compared with;
//   minimised    the task runs, the main window is minimised and the floating clock shows it
//                (a name of 10 code units or fewer, which stands still);
//   minimised, long name   the same with a name that scrolls in the floating clock;
//   minimised, floating clock hidden   the same after the floating clock's ×: the main page's
//                countdown, its save and its send alone;
//   shown        the task runs in the shown main window (its ⏸ pulses);
//   floor        not the program: running_floor, the least a program on this WebKit does each
//                second in the minimised state (a countdown page that saves and posts, one
//                answer, the time shown in a small window), with the program's settings.
//
//   KESTREL_BUILD_DIR=build node bench/idle/idle.mjs
//
// IDLE_SCENARIOS picks some by key ("rest minimised"); PROGRAM_ENV as in bench/lib/program.mjs.
// Prints figures and the threads that wake most; asserts nothing.
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildDir, shownWindow, startSession, windowGone, x11 } from '../../tests/e2e/harness.js';
import { storedForm, taskRecord } from '../../tests/shared/stored_tasks.js';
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

// A home with one task stored as an earlier run would have left it, and where the main page
// shows its ▶ (client coordinates of the main window). Made under automation; the measured
// program runs without it, as a user's does.
async function homeWithTask(text) {
  const home = mkdtempSync(path.join(os.tmpdir(), 'kestrel-idle-'));
  const session = await startProgram({ home });
  try {
    await switchToPage(session, 'main');
    await session.driver.executeScript(
      'localStorage.setItem("quadrantTasks", arguments[0])',
      storedForm({ urgentImportant: [taskRecord(1, text)] }),
    );
    await session.driver.navigate().refresh();
    for (let i = 0; ; i++) {
      const at = await session.driver.executeScript(`
        const button = document.querySelector('.task-item .timer-btn');
        if (!button) return null;
        const box = button.getBoundingClientRect();
        return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };`);
      if (at) return { home, button: at };
      if (i === 100) throw new Error('the stored task did not show');
      await sleep(100);
    }
  } finally {
    await session.stop();
  }
}

// The program in `home` without automation, steered through the X server as a user would.
async function startPlain(home) {
  const session = await startProgram({ home, automation: false });
  await session.app.out.waitFor('Tasks loaded successfully', 30000);
  const main = await shownWindow(session, '^青隼台 \\(KestrelPad\\)$', 10000);
  if (!main) throw new Error('the main window is not on screen');
  return { session, main };
}

async function clickAt(session, window, { x, y }) {
  // The pointer rests on the task first: its ▶ shows only under the pointer.
  await x11(session, 'xdotool', ['mousemove', '--window', window, String(x), String(y)]);
  await sleep(300);
  await x11(session, 'xdotool', ['click', '1']);
}

async function minimise(session, main) {
  await x11(session, 'xdotool', ['windowminimize', main]);
  if (!(await shownWindow(session, '^番茄时钟$', 10000))) {
    throw new Error('the floating clock did not come');
  }
}

// Clicks the floating clock's × (top right of its 150 × 150 window).
async function hideFloatingClock(session) {
  const clock = await shownWindow(session, '^番茄时钟$', 10000);
  await clickAt(session, clock, { x: 138, y: 13 });
  if (!(await windowGone(session, '^番茄时钟$', 5000))) {
    throw new Error('the floating clock stayed on screen');
  }
}

const running =
  (text, { minimised, hideClock = false }) =>
  async () => {
    const { home, button } = await homeWithTask(text);
    const { session, main } = await startPlain(home);
    try {
      await clickAt(session, main, button);
      // Leaves the pointer off the task, where a user's would be.
      await x11(session, 'xdotool', ['mousemove', '0', '0']);
      if (minimised) await minimise(session, main);
      if (hideClock) await hideFloatingClock(session);
      const usage = await measure(session);
      // The task ran all along: a minimise picks the running task (the page's console line).
      if (!minimised) await minimise(session, main);
      await session.app.err.waitFor(`Selected running task: ${text}`, 5000);
      return usage;
    } finally {
      await session.stop();
      rmSync(home, { recursive: true, force: true });
    }
  };

async function rest() {
  const { home } = await homeWithTask('写周报');
  const { session } = await startPlain(home);
  try {
    return await measure(session);
  } finally {
    await session.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

// Its own process gets `Malloc` from the start, as the program's entry sets it.
async function floor() {
  const session = await startSession({
    executable: path.join(buildDir, 'bench/idle/running_floor'),
    automation: false,
    env: { Malloc: '1' },
  });
  try {
    await session.app.out.waitFor('running floor started', 30000);
    if (!(await shownWindow(session, '^running floor clock$', 10000))) {
      throw new Error("the floor's clock is not on screen");
    }
    return await measure(session);
  } finally {
    await session.stop();
  }
}

const scenarios = [
  ['idle', 'idle', idle],
  ['stream', '1 Hz send_time_update', stream],
  ['rest', 'rest, one task', rest],
  ['minimised', 'running, minimised', running('写周报', { minimised: true })],
  [
    'minimisedLong',
    'running, minimised, long name',
    running('整理第四季度的项目周报和会议纪要', { minimised: true }),
  ],
  [
    'minimisedHidden',
    'running, minimised, floating clock hidden',
    running('写周报', { minimised: true, hideClock: true }),
  ],
  ['shown', 'running, main shown', running('写周报', { minimised: false })],
  ['floor', 'floor: bare WebKit, minimised', floor],
];
const chosen = (process.env.IDLE_SCENARIOS ?? '').split(/\s+/).filter(Boolean);
for (const key of chosen) {
  if (!scenarios.some(([k]) => k === key)) {
    throw new Error(
      `IDLE_SCENARIOS: no scenario "${key}" (${scenarios.map(([k]) => k).join(' ')})`,
    );
  }
}

const rows = [];
const figures = {};
const wakers = [];
for (const [key, name, run] of scenarios) {
  if (chosen.length && !chosen.includes(key)) continue;
  const usage = await run();
  figures[key] = usage.total;
  const row = (label, e) => [
    label,
    fixed(e.cpuMsPerS, 2),
    fixed(e.wakeupsPerS, 1),
    fixed(e.preemptionsPerS, 1),
    e.threads,
  ];
  rows.push(row(`${name}: whole tree`, usage.total));
  for (const e of usage.perProcess) rows.push(row(`  ${e.name}`, e));
  if (usage.endedThreads)
    rows.push([`  (${usage.endedThreads} threads ended during it)`, '', '', '', '']);
  wakers.push([name, '', '']);
  for (const e of usage.byThread.slice(0, 5)) {
    wakers.push([`  ${e.name}`, fixed(e.cpuMsPerS, 2), fixed(e.wakeupsPerS, 1)]);
  }
}
console.log(`idle: process tree over ${SECONDS} s after ${SETTLE_SECONDS} s of rest`);
printTable(['state', 'cpu ms/s', 'wakeups/s', 'preempted/s', 'threads'], rows);
console.log('threads that woke most');
printTable(['state / process: thread', 'cpu ms/s', 'wakeups/s'], wakers);
recordFigures('idle', figures);

// The main page's save with a year of use in storage (300 tasks, 3,650 time records): what one
// change of one task costs the page, from the change to the saved text and the updated DOM,
// and what each second of a running countdown costs (its tick, the save and the redraw).
// Measured in Chromium against dist/ and, when the program is built, in the program's own
// WebKit (under a virtual display). Prints figures; asserts nothing. Target: 5 ms per save.
//
//   node bench/frontend/year-save.mjs         (KESTREL_BUILD_DIR, DIST_DIR choose the build)
import { existsSync } from 'node:fs';
import {
  openMainPage,
  skipReason,
  startBrowser,
  storedForm,
  taskRecord,
} from '../../tests/browser/harness.js';
import { program, startSession, waitForLabel } from '../../tests/e2e/harness.js';

const TASKS = 300;
const IN_GRID = 40;
const RECORDS = 3650;
const ROUNDS = 30;
const TICKS = 20;
const TARGET_MS = 5;

function yearOfUse() {
  const keys = [
    'urgentImportant',
    'notUrgentImportant',
    'urgentNotImportant',
    'notUrgentNotImportant',
  ];
  const quadrants = Object.fromEntries(keys.map((k) => [k, []]));
  const archived = [];
  const start = Date.UTC(2025, 0, 1);
  let record = 0;
  for (let i = 0; i < TASKS; i++) {
    // Records spread over the tasks, a few more on each later one, 3,650 in all.
    const count = Math.floor(((i + 1) * RECORDS) / TASKS) - Math.floor((i * RECORDS) / TASKS);
    const timeRecords = [];
    for (let r = 0; r < count; r++, record++) {
      const begin = start + record * 2400_000;
      timeRecords.push({
        startTime: new Date(begin).toISOString(),
        endTime: new Date(begin + 1500_000).toISOString(),
        duration: 1500,
      });
    }
    const task = taskRecord(start + i, `任务 ${i} 整理季度报告`, {
      description: i % 2 ? '包括销售数据和下季度计划' : '',
      dueDate: i % 3 ? null : '2025-06-01T09:30',
      totalTimeSpent: count * 1500,
      pomodoroCount: count,
      timeRecords,
    });
    if (i < IN_GRID) quadrants[keys[i % 4]].push(task);
    else
      archived.push({
        ...task,
        archived: true,
        archivedAt: new Date(start).toISOString(),
        quadrant: keys[i % 4],
      });
  }
  return storedForm(quadrants, archived);
}

// Runs in the page once it has loaded. Times each write of the stored tasks and, for every
// timer callback, the callback with the flush that follows it (Vue's flush is a microtask
// queued during the callback, so a microtask queued after it ends after that flush).
function instrument() {
  if (window.__bench) return;
  const bench = (window.__bench = { writes: [], ticks: [] });
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    const t0 = performance.now();
    const result = setItem.call(this, key, value);
    if (key === 'quadrantTasks')
      bench.writes.push({ ms: performance.now() - t0, chars: value.length });
    return result;
  };
  const setTimer = window.setTimeout;
  window.setTimeout = function (fn, ms, ...rest) {
    if (typeof fn !== 'function') return setTimer.call(this, fn, ms, ...rest);
    return setTimer.call(
      this,
      function (...args) {
        const writes = bench.writes.length;
        const t0 = performance.now();
        fn.apply(this, args);
        Promise.resolve().then(() => {
          if (bench.writes.length > writes) {
            bench.ticks.push({ ms: performance.now() - t0, write: bench.writes.at(-1).ms });
          }
        });
      },
      ms,
      ...rest,
    );
  };
}

// Ticks tasks off and on by their checkboxes: one change of one record, saved and drawn.
async function changeRounds(rounds, done) {
  const boxes = [...document.querySelectorAll('.task-item input[type=checkbox]')];
  const out = [];
  for (let i = 0; i < rounds; i++) {
    await new Promise((r) => setTimeout(r, 20));
    const writes = window.__bench.writes.length;
    const box = boxes[(i * 7) % boxes.length];
    const t0 = performance.now();
    box.click();
    await Promise.resolve();
    const ms = performance.now() - t0;
    const saved = window.__bench.writes.slice(writes);
    out.push({ ms, saves: saved.length, write: saved[0]?.ms, chars: saved[0]?.chars });
  }
  done(out);
}

// Starts the first task and collects the cost of its ticks.
async function tickRounds(ticks, done) {
  document.querySelector('.task-item .timer-btn').click();
  window.__bench.ticks.length = 0;
  const end = performance.now() + (ticks + 3) * 1000;
  while (window.__bench.ticks.length < ticks && performance.now() < end) {
    await new Promise((r) => setTimeout(r, 200));
  }
  document.querySelector('.task-item .timer-btn.running')?.click();
  done(window.__bench.ticks.slice(0, ticks));
}

const stats = (values) => {
  const sorted = values.filter((v) => typeof v === 'number').sort((a, b) => a - b);
  if (sorted.length === 0) return null;
  const mean = sorted.reduce((sum, v) => sum + v, 0) / sorted.length;
  return {
    median: sorted[Math.floor(sorted.length / 2)],
    mean,
    max: sorted.at(-1),
    n: sorted.length,
  };
};
const ms = (v) => `${v.toFixed(2)} ms`.padStart(9);

function report(where, changes, ticks) {
  const chars = changes.find((r) => r.chars)?.chars ?? 0;
  console.log(`year-save (${where}): stored form ${(chars / 1e6).toFixed(2)} M chars`);
  const line = (name, s) =>
    s &&
    console.log(
      `  ${name.padEnd(40)} median ${ms(s.median)}  mean ${ms(s.mean)}  max ${ms(s.max)}  (n ${s.n}, mean/target ${(s.mean / TARGET_MS).toFixed(2)})`,
    );
  line('one task changed: change to saved + drawn', stats(changes.map((r) => r.ms)));
  line('  of which the local storage write', stats(changes.map((r) => r.write)));
  if (ticks.length) {
    line('running countdown: tick + save + draw', stats(ticks.map((r) => r.ms)));
    line('  of which the local storage write', stats(ticks.map((r) => r.write)));
  } else {
    console.log('  running countdown: no ticks (this build has no countdowns)');
  }
}

// A script body that runs `fn` (given its arguments and a done callback) in the page, as
// WebDriver's asynchronous scripts take it.
const asyncScript = (fn) =>
  `const args = [...arguments]; const done = args.pop(); (${fn})(...args, done);`;

async function measure(where, run) {
  await run(asyncScript(`(done) => { (${instrument})(); done(); }`));
  const changes = await run(asyncScript(changeRounds), ROUNDS);
  const ticks = await run(asyncScript(tickRounds), TICKS);
  report(where, changes, ticks);
}

const text = yearOfUse();

if (skipReason) {
  console.log(`year-save (Chromium): skipped: ${skipReason}`);
} else {
  const { browser, server, close } = await startBrowser();
  try {
    const { page } = await openMainPage(browser, server, { storage: { quadrantTasks: text } });
    await measure('Chromium', (script, ...args) =>
      page.evaluate(
        ([body, list]) => new Promise((resolve) => new Function(body)(...list, resolve)),
        [script, args],
      ),
    );
  } finally {
    await close();
  }
}

if (!existsSync(program)) {
  console.log(`year-save (WebKit): skipped: ${program} is not built`);
} else {
  const session = await startSession();
  try {
    const { driver } = session;
    await waitForLabel(session, 'main');
    await driver.executeScript('localStorage.setItem("quadrantTasks", arguments[0])', text);
    await driver.navigate().refresh();
    await driver.executeAsyncScript(
      `const done = arguments[0]; (function wait() { document.querySelector('.task-item') ? done() : setTimeout(wait, 50); })();`,
    );
    await measure('WebKit, in the program', (script, ...args) =>
      driver.executeAsyncScript(script, ...args),
    );
  } finally {
    await session.stop();
  }
}

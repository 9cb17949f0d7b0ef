// The main page in the real program, in its own WebKit with its own settings, with stored tasks
// that fit WebKit's local storage:
//   year      a year of use: 300 tasks and 3,650 time records;
//   largest   1,000 tasks with as many time records as fit the local storage quota (which
//             WebKit counts in bytes: two per character once any Chinese text is stored),
//             leaving 1 % for later changes.
// Each set is stored once through the page itself into a home kept as a template; every run
// starts the program from a fresh copy of it. Per run: the mount (the page's scripts have read
// and drawn the tasks: DOMContentLoaded) and first paint from the page's own timing, then
// ROUNDS tick-offs of one task, each timed for its save (serialise + local-storage write), for
// the re-render and layout around it and until the program's copy of it is on disk; then, 3 s
// later, the memory of the process tree.
//
//   KESTREL_BUILD_DIR=build node bench/pages/main-page.mjs
//
// RUNS (default 5) starts per set, ROUNDS (default 20) tick-offs per start, SETS (default
// "year,largest"), PROGRAM_ENV as in bench/lib/program.mjs. Prints medians; asserts nothing.
import { cpSync, lstatSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { STORAGE_KEY } from '../../web/main/taskStore.js';
import { foreignWebKit, processTree, treeMemory } from '../lib/proc.mjs';
import { sleep, startProgram, switchToPage } from '../lib/program.mjs';
import { fixed, median, percentile, printTable, recordFigures } from '../lib/stats.mjs';
import { storedTasks } from './data.mjs';

const RUNS = Number(process.env.RUNS ?? 5);
const ROUNDS = Number(process.env.ROUNDS ?? 20);
const SETS = (process.env.SETS ?? 'year,largest').split(',');
const LARGEST_TASKS = 1000;
const MAIN = 'main';

// The largest number of characters of Chinese text that one key takes, with the rest of the
// page's storage as it is.
const probeQuota = `
  const key = arguments[0];
  localStorage.removeItem(key);
  let fits = 0, fails = 16e6;
  while (fails - fits > 2000) {
    const n = Math.floor((fits + fails) / 2);
    try { localStorage.setItem(key, '任'.repeat(n)); fits = n; } catch { fails = n; }
  }
  localStorage.removeItem(key);
  return fits;
`;

const store = `
  try { localStorage.setItem(arguments[0], arguments[1]); return null; }
  catch (err) { return String(err); }
`;

// Builds a home whose local storage holds the set; returns its description.
async function seed(name, home) {
  mkdirSync(home);
  const session = await startProgram({ home });
  try {
    await switchToPage(session, MAIN);
    let tasks = 300;
    let records = 3650;
    let quotaChars = null;
    if (name === 'largest') {
      tasks = LARGEST_TASKS;
      quotaChars = await session.driver.executeScript(probeQuota, STORAGE_KEY);
      const perRecord = storedTasks(tasks, 1000).length - storedTasks(tasks, 0).length;
      records = Math.floor(((quotaChars * 0.99 - storedTasks(tasks, 0).length) / perRecord) * 1000);
    }
    const text = storedTasks(tasks, records);
    const refused = await session.driver.executeScript(store, STORAGE_KEY, text);
    if (refused)
      throw new Error(`the ${name} set (${text.length} characters) does not fit: ${refused}`);
    // WebKit writes local storage to disk shortly after the change.
    await sleep(2000);
    return { name, tasks, records, chars: text.length, quotaChars };
  } finally {
    await session.stop();
  }
}

// Waits until the page has drawn `count` task items.
const drawn = `
  const [count, done] = arguments;
  const end = Date.now() + 60000;
  (function poll() {
    const n = document.querySelectorAll('.task-item').length;
    if (n >= count || Date.now() > end) done(n); else setTimeout(poll, 50);
  })();
`;

const pageTiming = `
  const nav = performance.getEntriesByType('navigation')[0];
  const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
  return { mount: nav.domContentLoadedEventStart, paint: paint ? paint.startTime : null };
`;

// Ticks tasks off one by one. Each round clicks one task's checkbox and waits for the flush that
// saves and patches the DOM (the microtask queued after the page's own), then forces layout.
// The save also hands the text to the program's copy; a read of the copy asked for right after
// it waits behind that write in the shell, so its answer comes once the copy is on disk. A read
// alone, a moment later, gives what the read itself adds.
const tickOff = `
  const [rounds, key, done] = arguments;
  const saves = [];
  let serialised = null;
  const stringify = JSON.stringify;
  JSON.stringify = function (...args) {
    const t0 = performance.now();
    const text = stringify.apply(this, args);
    serialised = performance.now() - t0;
    return text;
  };
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (k, value) {
    const t0 = performance.now();
    const result = setItem.call(this, k, value);
    if (k === key) saves.push({ serialise: serialised, write: performance.now() - t0 });
    return result;
  };
  (async () => {
    const boxes = [...document.querySelectorAll('.task-item input[type=checkbox]')];
    const out = [];
    for (let i = 0; i < rounds; i++) {
      await new Promise((r) => setTimeout(r, 100));
      saves.length = 0;
      const box = boxes[(i * 37) % boxes.length];
      const t0 = performance.now();
      box.click();
      await Promise.resolve();
      const t1 = performance.now();
      void document.body.offsetHeight;
      const t2 = performance.now();
      const updated = box.closest('.task-item').classList.contains('completed') === box.checked;
      const save = saves[0] ?? { serialise: NaN, write: NaN };
      await window.vexilIpc.invoke('plugin:store|read', { key, newerThan: 1e15 });
      const onDisk = performance.now() - t0;
      await new Promise((r) => setTimeout(r, 50));
      const t3 = performance.now();
      await window.vexilIpc.invoke('plugin:store|read', { key, newerThan: 1e15 });
      const readAlone = performance.now() - t3;
      out.push({ flush: t1 - t0, layout: t2 - t1, saves: saves.length, updated, onDisk, readAlone, ...save });
    }
    JSON.stringify = stringify;
    Storage.prototype.setItem = setItem;
    done(out);
  })();
`;

async function measure(set, template, runHome) {
  rmSync(runHome, { recursive: true, force: true });
  // The template's program may have left its instance socket behind, which cannot be copied.
  cpSync(template, runHome, { recursive: true, filter: (from) => !lstatSync(from).isSocket() });
  const session = await startProgram({ home: runHome });
  try {
    await switchToPage(session, MAIN);
    const count = await session.driver.executeAsyncScript(drawn, set.tasks);
    if (count !== set.tasks) throw new Error(`the page drew ${count} of ${set.tasks} tasks`);
    const timing = await session.driver.executeScript(pageTiming);
    const rounds = await session.driver.executeAsyncScript(tickOff, ROUNDS, STORAGE_KEY);
    const bad = rounds.filter((r) => r.saves !== 1 || !r.updated).length;
    if (bad) console.log(`  (${bad} rounds did not save exactly once or did not update the DOM)`);
    // The saves leave megabytes of garbage text; memory is read once the collector has had time.
    await sleep(3000);
    const tree = processTree(session.app.pid);
    return { ...timing, rounds, memory: treeMemory(tree), foreign: foreignWebKit(tree) };
  } finally {
    await session.stop();
  }
}

const work = mkdtempSync(path.join(os.tmpdir(), 'kestrel-pages-bench-'));
try {
  const rows = [];
  const figures = {};
  let contaminated = 0;
  for (const name of SETS) {
    const template = path.join(work, `${name}-template`);
    const set = await seed(name, template);
    const runs = [];
    for (let i = 0; i < RUNS; i++) runs.push(await measure(set, template, path.join(work, 'run')));
    contaminated += runs.filter((r) => r.foreign > 0).length;
    const rounds = runs.flatMap((r) => r.rounds);
    const save = rounds.map((r) => r.serialise + r.write);
    const render = rounds.map((r) => r.flush - r.serialise - r.write + r.layout);
    const mib = (key) => median(runs.map((r) => r.memory[key])) / 1024;
    const onDisk = rounds.map((r) => r.onDisk);
    const figure = {
      mount: median(runs.map((r) => r.mount)),
      paint: median(runs.map((r) => r.paint)),
      save: median(save),
      render: median(render),
      copyOnDisk: median(onDisk),
      copyOnDiskP99: percentile(onDisk, 99),
      copyRead: median(rounds.map((r) => r.readAlone)),
      ussMib: mib('ussKib'),
      pssMib: mib('pssKib'),
      dirtyMib: mib('dirtyKib'),
    };
    figures[name] = figure;
    rows.push([
      `${set.name}: ${set.tasks} tasks, ${set.records} records, ${fixed(set.chars / 1e6, 2)} M chars`,
      fixed(figure.mount, 0),
      fixed(figure.paint, 0),
      `${fixed(figure.save)} / ${fixed(percentile(save, 95))}`,
      fixed(median(rounds.map((r) => r.serialise))),
      `${fixed(figure.render)} / ${fixed(percentile(render, 95))}`,
      `${fixed(figure.copyOnDisk)} / ${fixed(figure.copyOnDiskP99)} (${fixed(figure.copyRead)})`,
      `${fixed(figure.ussMib, 0)} / ${fixed(figure.pssMib, 0)}`,
    ]);
    if (set.quotaChars) {
      console.log(
        `pages: local storage takes up to ${fixed(set.quotaChars / 1e6, 2)} M chars of Chinese text per key`,
      );
    }
  }
  console.log(
    `pages: the main page in the program's WebKit; medians of ${RUNS} starts, ${ROUNDS} tick-offs each`,
  );
  printTable(
    [
      'stored tasks',
      'mount ms',
      'paint ms',
      'save ms p50/p95',
      'of it serialise',
      're-render+layout p50/p95',
      'copy on disk p50/p99 (a read alone)',
      'tree USS/PSS MiB',
    ],
    rows,
  );
  if (contaminated) {
    console.log(
      `pages: other WebKit processes ran during ${contaminated} runs: USS and PSS read low`,
    );
  }
  recordFigures('pages', { sets: figures, contaminated });
} finally {
  rmSync(work, { recursive: true, force: true });
}

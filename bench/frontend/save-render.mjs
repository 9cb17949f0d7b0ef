// Main page with 1,000 tasks of 50 time records each, in Chromium against the built dist/:
// how long one save takes (serialise and write to local storage) and how long the page takes
// to show one change (from the click to the updated DOM, with the save inside it, and the
// layout after it). Target for both: one 16 ms frame. Prints figures; asserts nothing.
import {
  openMainPage,
  skipReason,
  startBrowser,
  storedForm,
  taskRecord,
} from '../../tests/browser/harness.js';

const TASKS = 1000;
const RECORDS = 50;
const ROUNDS = 40;
const FRAME_MS = 16;

if (skipReason) {
  console.log(`save-render: skipped: ${skipReason}`);
  process.exit(0);
}

function storedTasks() {
  const keys = [
    'urgentImportant',
    'notUrgentImportant',
    'urgentNotImportant',
    'notUrgentNotImportant',
  ];
  const quadrants = Object.fromEntries(keys.map((k) => [k, []]));
  const start = Date.UTC(2026, 0, 1);
  for (let i = 0; i < TASKS; i++) {
    const timeRecords = [];
    for (let r = 0; r < RECORDS; r++) {
      const begin = start + (i * RECORDS + r) * 1800_000;
      timeRecords.push({
        startTime: new Date(begin).toISOString(),
        endTime: new Date(begin + 1500_000).toISOString(),
        duration: 1500,
      });
    }
    quadrants[keys[i % 4]].push(
      taskRecord(start + i, `任务 ${i} 整理季度报告`, {
        description: i % 2 ? '包括销售数据和下季度计划' : '',
        dueDate: i % 3 ? null : '2026-06-01T09:30',
        totalTimeSpent: RECORDS * 1500,
        pomodoroCount: RECORDS,
        timeRecords,
      }),
    );
  }
  return storedForm(quadrants);
}

// Times every serialisation and every write of the stored tasks, before the page's scripts run.
function instrument() {
  window.__saves = [];
  const stringify = JSON.stringify;
  let pending = null;
  JSON.stringify = function (...args) {
    const t0 = performance.now();
    const text = stringify.apply(this, args);
    pending = performance.now() - t0;
    return text;
  };
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    const t0 = performance.now();
    const result = setItem.call(this, key, value);
    if (key === 'quadrantTasks') {
      window.__saves.push({
        serialise: pending,
        write: performance.now() - t0,
        chars: value.length,
      });
    }
    return result;
  };
}

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)], max: sorted[sorted.length - 1] };
};

const { browser, server, close } = await startBrowser();
try {
  const text = storedTasks();
  const { page, console: lines } = await openMainPage(browser, server, {
    storage: { quadrantTasks: text },
    init: instrument,
  });
  await page.waitForFunction(() => window.__saves.length >= 1);
  if (lines.length) console.log('page console:', lines);

  // Each round ticks one task off by clicking its checkbox, then waits for the flush that saves
  // and patches the DOM (the microtask after Vue's), then forces layout.
  const rounds = await page.evaluate(async (count) => {
    const boxes = [...document.querySelectorAll('.task-item input[type=checkbox]')];
    const out = [];
    for (let i = 0; i < count; i++) {
      await new Promise((r) => setTimeout(r, 20));
      window.__saves.length = 0;
      const box = boxes[(i * 37) % boxes.length];
      const t0 = performance.now();
      box.click();
      await Promise.resolve();
      const t1 = performance.now();
      void document.body.offsetHeight;
      const t2 = performance.now();
      const [save] = window.__saves;
      const updated = box.closest('.task-item').classList.contains('completed') === box.checked;
      out.push({ flush: t1 - t0, layout: t2 - t1, saves: window.__saves.length, updated, ...save });
    }
    return out;
  }, ROUNDS);

  if (rounds.some((r) => r.saves !== 1 || !r.updated)) {
    console.log('save-render: a round did not save exactly once or did not update the DOM', rounds);
  }
  const save = stats(rounds.map((r) => r.serialise + r.write));
  const serialise = stats(rounds.map((r) => r.serialise));
  const write = stats(rounds.map((r) => r.write));
  const flush = stats(rounds.map((r) => r.flush));
  const render = stats(rounds.map((r) => r.flush - r.serialise - r.write));
  const layout = stats(rounds.map((r) => r.layout));
  const ms = (v) => `${v.toFixed(2)} ms`;
  const line = (name, s) =>
    console.log(
      `  ${name.padEnd(34)} median ${ms(s.median).padStart(9)}  max ${ms(s.max).padStart(9)}  ` +
        `(median/frame ${(s.median / FRAME_MS).toFixed(2)})`,
    );
  console.log(
    `save-render: ${TASKS} tasks x ${RECORDS} time records, stored form ${(rounds[0].chars / 1e6).toFixed(2)} M chars, ${ROUNDS} rounds, frame ${FRAME_MS} ms`,
  );
  line('save (serialise + write)', save);
  line('  serialise', serialise);
  line('  write', write);
  line('re-render (flush without the save)', render);
  line('change to DOM (flush, save inside)', flush);
  line('layout after the change', layout);
  // For scale: the same serialisation in this Node.js process, outside the browser.
  const parsed = JSON.parse(text);
  const nodeTimes = [];
  for (let i = 0; i < 7; i++) {
    const t0 = performance.now();
    JSON.stringify(parsed);
    nodeTimes.push(performance.now() - t0);
  }
  line('for scale: the same in Node.js', stats(nodeTimes));
  const within = save.median <= FRAME_MS && render.median + layout.median <= FRAME_MS;
  console.log(`save-render: ${within ? 'within' : 'OVER'} one ${FRAME_MS} ms frame each (medians)`);
} finally {
  await close();
}

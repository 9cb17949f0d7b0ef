// How long after a change the whole program may be killed before the change is lost. For each
// delay, a task is added as a user adds it, the program and all its WebKit processes are killed
// with SIGKILL after the delay, and a new start shows what it kept. WebKit writes local storage
// to disk in batches about half a second late; the program's own copy is on disk a few
// milliseconds after the change.
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import {
  addTask,
  descendants,
  startSession,
  switchToLabel,
  waitUntil,
} from '../../tests/e2e/harness.js';

const delays = (process.env.DELAYS ?? '0,10,25,50,100,250,500').split(',').map(Number);
const trials = Number(process.env.TRIALS ?? 2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function mainPage(session) {
  await switchToLabel(session.driver, 'main');
  await waitUntil(
    async () => (await session.driver.findElements(By.css('.add-task-btn'))).length > 0,
    'the quadrants',
    20000,
  );
}

async function trial(delay) {
  const home = mkdtempSync(path.join(os.tmpdir(), 'kestrel-loss-'));
  try {
    const first = await startSession({ home });
    try {
      await mainPage(first);
      // Let start-up's own writes settle first.
      await sleep(1500);
      const tree = [first.app.pid, ...descendants(first.app.pid)];
      await addTask(first, 'written');
      await sleep(delay);
      for (const pid of tree) process.kill(pid, 'SIGKILL');
      await first.app.exited;
    } finally {
      await first.stop();
    }
    const second = await startSession({ home });
    try {
      await mainPage(second);
      const shown = await second.driver.executeScript(
        "return [...document.querySelectorAll('.task-text')].map((e) => e.textContent)",
      );
      return shown.includes('written');
    } finally {
      await second.stop();
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

console.log('delay after the change (ms) | kept / trials');
for (const delay of delays) {
  let kept = 0;
  for (let i = 0; i < trials; i++) if (await trial(delay)) kept++;
  console.log(`${String(delay).padStart(27)} | ${kept} / ${trials}`);
}

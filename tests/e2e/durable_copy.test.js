// Tasks that outlive the faults of WebKit's local storage: every change also goes to the
// program's own copy on disk, and a run that the program's end cut short is recorded at the
// next start. Each test runs the real program in a private home and injects its fault from
// outside: a damaged storage file, the whole process tree or the network process killed just
// after a change, a full disk, a SIGTERM in the middle of a run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, truncateSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import {
  addTask,
  descendants,
  pressReturnIn,
  shownWindow,
  startSession,
  switchToLabel,
  waitForLabel,
  waitUntil,
} from './harness.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const RESTORED = '^已恢复任务$';
const SAVE_FAILED = '^保存失败$';

const dataDir = (home) => path.join(home, 'data', 'com.kestrel-pad.app');
const logText = (home) => readFileSync(path.join(dataDir(home), 'logs', '青隼台.log'), 'utf8');

// The main page once its tasks are on screen.
async function mainPage(session) {
  await waitForLabel(session, 'main', 20000);
  await waitUntil(
    async () => (await session.driver.findElements(By.css('.add-task-btn'))).length > 0,
    'the quadrants',
    20000,
  );
}

// Adds a task and waits until the page shows it.
async function addShownTask(session, title) {
  await switchToLabel(session.driver, 'main');
  await addTask(session, title);
  await waitUntil(async () => (await titlesShown(session)).includes(title), `task ${title}`);
}

async function titlesShown(session) {
  await switchToLabel(session.driver, 'main');
  return session.driver.executeScript(
    "return [...document.querySelectorAll('.task-text')].map((e) => e.textContent)",
  );
}

// A private home for the test; `prepare(home)` runs before anything is made in it.
function useHome(t, prepare) {
  const home = mkdtempSync(path.join(os.tmpdir(), 'kestrel-e2e-copy-'));
  const cleanup = prepare?.(home);
  t.after(() => {
    cleanup?.();
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });
  return home;
}

// Starts the program in `home`, runs `body` with its session and stops it.
async function withProgram(home, body) {
  const session = await startSession({ home });
  try {
    await mainPage(session);
    return await body(session);
  } finally {
    await session.stop();
  }
}

// The tasks a new start shows, after the message of a restore when there is one.
function shownAfterRestart(home, { restored } = {}) {
  return withProgram(home, async (session) => {
    if (restored) {
      const dialog = await shownWindow(session, RESTORED, 15000);
      assert.ok(dialog, 'a message says the tasks were restored');
      await pressReturnIn(session, dialog);
    }
    return titlesShown(session);
  });
}

test('a damaged storage file: the tasks come back from the copy, with a message and a log record', async (t) => {
  const home = useHome(t);
  await withProgram(home, async (session) => {
    for (const title of ['一', '二', '三']) await addShownTask(session, title);
    await sleep(1000);
  });
  const folder = path.join(dataDir(home), 'webview', 'data', 'localstorage');
  const names = readdirSync(folder);
  assert.ok(
    names.some((name) => name.endsWith('.localstorage')),
    `a storage file in ${folder}`,
  );
  // The database's write-ahead log can hold every page by itself, so it is damaged too.
  for (const name of names.filter((n) => /\.localstorage(-wal|-shm)?$/.test(n)))
    truncateSync(path.join(folder, name), name.endsWith('.localstorage') ? 100 : 0);

  assert.deepEqual(await shownAfterRestart(home, { restored: true }), ['一', '二', '三']);
  assert.match(logText(home), /\[WARN\] Tasks restored from the program's copy \(generation \d+\)/);
});

for (const [name, kill] of [
  [
    'the whole process tree is killed',
    (session) => {
      for (const pid of [session.app.pid, ...descendants(session.app.pid)])
        process.kill(pid, 'SIGKILL');
    },
  ],
  [
    "WebKit's network process is killed",
    (session) => {
      const names = execFileSync('ps', ['-o', 'pid=,comm=', '--ppid', String(session.app.pid)], {
        encoding: 'utf8',
      });
      const network = names
        .split('\n')
        .map((line) => line.trim().split(/\s+/))
        .find(([, comm]) => comm?.startsWith('WebKitNetwork'));
      assert.ok(network, `a network process among\n${names}`);
      process.kill(Number(network[0]), 'SIGKILL');
      session.app.kill('SIGTERM');
    },
  ],
]) {
  test(`a change 100 ms before ${name} is kept`, async (t) => {
    const home = useHome(t);
    await withProgram(home, async (session) => {
      await addShownTask(session, '早先');
      await sleep(1500);
      await addShownTask(session, '刚改');
      await sleep(100);
      kill(session);
      await session.app.exited;
    });
    const shown = await withProgram(home, async (session) => {
      // Local storage may or may not have kept the change; the page says so when it had not.
      const dialog = await shownWindow(session, RESTORED, 3000);
      if (dialog) await pressReturnIn(session, dialog);
      return titlesShown(session);
    });
    assert.deepEqual(shown, ['早先', '刚改']);
  });
}

test('a run ended by SIGTERM is recorded with the seconds it counted', async (t) => {
  const home = useHome(t);
  await withProgram(home, async (session) => {
    await addShownTask(session, '专注');
    await session.driver.executeScript("document.querySelector('.timer-btn').click()");
    await sleep(20000);
    session.app.kill('SIGTERM');
    await session.app.exited;
  });
  const task = await withProgram(home, async (session) => {
    await switchToLabel(session.driver, 'main');
    return session.driver.executeScript(
      "return JSON.parse(localStorage.getItem('quadrantTasks')).tasks.urgentImportant[0]",
    );
  });
  assert.equal(task.timeRecords.length, 1, JSON.stringify(task));
  const [record] = task.timeRecords;
  assert.ok(record.duration >= 19 && record.duration <= 21, `duration ${record.duration}`);
  assert.equal(task.totalTimeSpent, record.duration);
  assert.equal(task.isRunning, false);
  assert.equal(1500 - task.timeLeft, record.duration);
});

// A small file system of its own for the data folder; root only.
function tmpfsAt(folder) {
  mkdirSync(folder, { recursive: true });
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=48m', 'tmpfs', folder]);
  return () => execFileSync('umount', ['-l', folder]);
}

const canMount = (() => {
  if (process.getuid?.() !== 0) return false;
  const probe = mkdtempSync(path.join(os.tmpdir(), 'kestrel-mount-'));
  try {
    tmpfsAt(probe)();
    return true;
  } catch {
    return false;
  } finally {
    rmSync(probe, { recursive: true, force: true });
  }
})();

test(
  'a full disk: the failed save is shown and logged, and the change is on disk once there is room',
  { skip: canMount ? false : 'mounting a tmpfs needs root', timeout: 240000 },
  async (t) => {
    let data;
    const home = useHome(t, (h) => tmpfsAt((data = path.join(h, 'data'))));
    const filler = path.join(data, 'filler');
    await withProgram(home, async (session) => {
      await addShownTask(session, '有地方');
      await sleep(1000);
      try {
        execFileSync('dd', ['if=/dev/zero', `of=${filler}`, 'bs=1M'], { stdio: 'ignore' });
      } catch {
        // dd ends with an error once the disk is full.
      }
      const started = Date.now();
      await addShownTask(session, '满了');
      const dialog = await shownWindow(session, SAVE_FAILED, 10000);
      assert.ok(dialog, 'a message says the change was not saved');
      assert.ok(Date.now() - started < 10000);
      await session.app.out.waitFor(/\[ERROR\] Could not save the tasks: .*No space left/, 5000);
      await pressReturnIn(session, dialog);

      rmSync(filler);
      // No change any more: the copy is tried again on its own.
      await sleep(40000);
    });
    const shown = await withProgram(home, async (session) => {
      const dialog = await shownWindow(session, RESTORED, 3000);
      if (dialog) await pressReturnIn(session, dialog);
      return titlesShown(session);
    });
    assert.deepEqual(shown, ['有地方', '满了']);
  },
);

// The web process that shows all six pages is killed: the pages come back; killed again and
// again in a short time, the program ends instead of looping.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { storedForm, taskRecord } from '../browser/harness.js';
import {
  invokeIn,
  pressReturnIn,
  reconnectDriver,
  shownWindow,
  switchToLabel,
  useSession,
  visibleWindow,
  waitForPages,
  waitUntil,
  x11,
} from './harness.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const session = useSession({}, async (s) => {
  await waitForPages(s, ['main']);
  // A task stored while its countdown ran.
  await s.driver.executeScript(
    'localStorage.setItem(arguments[0], arguments[1]); location.reload();',
    'quadrantTasks',
    storedForm({
      urgentImportant: [
        taskRecord(1, '崩溃之后', { isRunning: true, timeLeft: 1200, timerInterval: 7 }),
      ],
    }),
  );
});

function webProcesses() {
  try {
    return execFileSync('pgrep', ['-P', String(session.app.pid), '-f', 'WebKitWebProcess'])
      .toString()
      .trim()
      .split('\n')
      .map(Number);
  } catch {
    return [];
  }
}

function killWebProcess() {
  const pids = webProcesses();
  assert.equal(pids.length, 1, 'one web process serves all six pages');
  process.kill(pids[0], 'SIGKILL');
  return pids[0];
}

async function visibleTitles() {
  const found = await x11(session, 'xdotool', ['search', '--onlyvisible', '--name', '.']);
  const titles = [];
  for (const id of found.out.split('\n').filter(Boolean)) {
    titles.push((await x11(session, 'xdotool', ['getwindowname', id])).out);
  }
  return titles.sort();
}

const logFile = () =>
  readFileSync(
    path.join(session.home, 'data', 'com.kestrel-pad.app', 'logs', '青隼台.log'),
    'utf8',
  );

// The text of the first task the main page shows, once it shows one.
const firstTaskText = () =>
  waitUntil(
    () =>
      session.driver
        .executeScript("return document.querySelector('.task-text')?.textContent")
        .catch(() => null),
    'a task on the main page',
    15000,
  );

async function recovered(killed) {
  // WebDriver gives up its session when a page's process dies.
  await reconnectDriver(session);
  await waitUntil(() => {
    const pids = webProcesses();
    return pids.length === 1 && pids[0] !== killed;
  }, 'a new web process');
  // It starts with the same JavaScriptCore settings as the first one.
  const [pid] = webProcesses();
  assert.ok(
    readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes('JSC_numberOfGCMarkers=1'),
  );
  await waitForPages(session, [
    'main',
    '番茄任务倒计时',
    '纯倒计时',
    '番茄计时',
    '自动计时',
    '可拖动番茄钟',
  ]);
  const greeting = await invokeIn(session, 'main', 'greet', { name: 'again' });
  assert.equal(greeting.ok, true, JSON.stringify(greeting));
}

test(
  'a killed web process is logged and every page comes back, twice',
  { timeout: 120000 },
  async () => {
    const before = await visibleTitles();
    await firstTaskText();

    await recovered(killWebProcess());
    // The main page shows the stored task again, stopped, as after a start.
    await switchToLabel(session.driver, 'main');
    const shown = await firstTaskText();
    assert.equal(shown, '崩溃之后');
    const saved = await session.driver.executeScript(
      "return JSON.parse(localStorage.getItem('quadrantTasks')).tasks.urgentImportant[0]",
    );
    assert.equal(saved.isRunning, false);
    assert.equal(saved.timeLeft, 1200);
    // The hidden timer windows stay hidden, the main window stays shown.
    assert.deepEqual(await visibleTitles(), before);
    assert.match(logFile(), /\[vexil::gtk\]\[ERROR\] the web process .*ended \(it crashed/);

    // A timer window on screen when the process dies is on screen again afterwards.
    const opened = await invokeIn(session, 'main', 'open_simple_timer_window', {});
    assert.equal(opened.ok, true, JSON.stringify(opened));
    await waitUntil(() => visibleWindow(session, '番茄计时'), 'the timer window shown');
    const withTimer = await visibleTitles();
    await recovered(killWebProcess());
    assert.deepEqual(await visibleTitles(), withTimer);
  },
);

test(
  'a web process that keeps dying ends the program with code 101',
  { timeout: 60000 },
  async () => {
    // Two deaths within the minute above; this is the third.
    killWebProcess();
    // The program says so in a dialog too, and ends once it is closed.
    const dialog = await shownWindow(session, '^青隼台$', 15000);
    assert.ok(dialog, 'a dialog names the failure');
    assert.equal(session.app.exitCode, null, 'the program waits for its dialog');
    await session.app.err.waitFor(/ended .* 3 times within 60 s; the program stops/, 1000);
    await pressReturnIn(session, dialog);
    const { code } = await Promise.race([
      session.app.exited,
      sleep(15000).then(() => ({ code: 'still running' })),
    ]);
    assert.equal(code, 101);
  },
);

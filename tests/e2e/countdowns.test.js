// The main road of a pomodoro in the real program: a task's countdown, the floating clock that
// a minimise opens, its start/pause and ×, the completion dialog, and the count keeping to the
// wall clock while the main window is minimised and the floating clock hidden.
// The drift run lasts 60 s; KESTREL_LONG_TESTS=1 makes it 300 s.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import {
  switchToLabel,
  useSession,
  visibleWindow,
  waitForLabel,
  waitUntil as until,
  x11,
} from './harness.js';
import { storedForm, taskRecord } from '../shared/stored_tasks.js';

const DRIFT_SECONDS = process.env.KESTREL_LONG_TESTS === '1' ? 300 : 60;
const FLOATING = '可拖动番茄钟';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The X window shown under this exact title, or '' when there is none.
const shownWindow = async (session, title) => (await visibleWindow(session, title)) ?? '';

const seconds = (text) => {
  const [m, s] = text.split(':').map(Number);
  return m * 60 + s;
};

// The floating clock opener's burst of update-task events sets the clock back to the time of
// the opening; the main window's next second after the burst corrects it. `bursts()` counts
// the bursts so far; `openerBurstDone(n)` waits for the one after the first n, and a second.
const attempt5 = (line) =>
  line.startsWith('Sent update-task event to draggable pomodoro window attempt 5');
const bursts = () => session.app.out.lines.filter(attempt5).length;
async function openerBurstDone(burstsBefore) {
  await until(() => bursts() > burstsBefore, 'the opener burst');
  await sleep(1200);
}

let mainWindowId;
const registered = (s) =>
  s.app.err.lines.filter((l) => l.includes('Toggle timer listener registered')).length;

const session = useSession({}, async (s) => {
  await waitForLabel(s, 'main');
  // The first page has finished its mount: a reload in the middle of it would leave one line
  // where two are awaited below.
  await until(() => registered(s) >= 1, 'the first listeners', 20000);
  // One task whose countdown is nearly over, as if stored by an earlier run.
  await s.driver.executeScript(
    'localStorage.setItem("quadrantTasks", arguments[0])',
    storedForm({ urgentImportant: [taskRecord(1, '快完成', { timeLeft: 3 })] }),
  );
  await s.driver.navigate().refresh();
  await until(
    () => s.driver.executeScript('return !!document.querySelector(".task-item")'),
    'the task',
  );
  // The listeners of the reloaded page are registered (the first load wrote the line too).
  await until(() => registered(s) >= 2, 'the listeners', 20000);
  mainWindowId = await until(
    () => shownWindow(s, '青隼台 \\(KestrelPad\\)'),
    'the main window on screen',
    20000,
  );
});

// Runs in the main page (which may be minimised, so no WebDriver clicks there).
const inMain = async (script, ...args) => {
  await switchToLabel(session.driver, 'main');
  return session.driver.executeScript(script, ...args);
};
const mainClock = () => inMain('return document.querySelector(".pomodoro-timer").textContent');
const storedTask = (text) =>
  inMain(
    `const { tasks } = JSON.parse(localStorage.getItem('quadrantTasks'));
     return Object.values(tasks).flat().find((t) => t.text === arguments[0]);`,
    text,
  );
// Starts the task's countdown and resolves to the time that the corner clock then shows.
const startTask = async (text) => {
  await switchToLabel(session.driver, 'main');
  return session.driver.executeAsyncScript(
    `const [text, done] = arguments;
     const item = [...document.querySelectorAll('.task-item')].find(
       (el) => el.querySelector('.task-text').textContent === text);
     item.querySelector('.timer-btn').click();
     window.__startedAt = performance.now();
     // Keeps when each tick reached the corner clock, in ms since the start.
     const timer = document.querySelector('.pomodoro-timer');
     window.__tickObserver?.disconnect();
     window.__ticks = [];
     window.__tickObserver = new MutationObserver(() =>
       window.__ticks.push(performance.now() - window.__startedAt));
     setTimeout(() => {
       window.__tickObserver.observe(timer, { childList: true, characterData: true, subtree: true });
       done(timer.textContent);
     }, 0);`,
    text,
  );
};
const floatingText = async (selector) => {
  await switchToLabel(session.driver, FLOATING);
  return session.driver.findElement(By.css(selector)).getText();
};

test('a countdown that runs out counts a pomodoro and says so in a dialog titled 提示', async () => {
  // The page's message request, kept for its text: the dialog's own text cannot be read from
  // the X server, and the shell's page client cannot be replaced, so the request is caught
  // where it is turned into JSON.
  await inMain(`
    window.__messages = [];
    const stringify = JSON.stringify;
    JSON.stringify = function (value, ...rest) {
      if (value && value.cmd === 'plugin:dialog|message') {
        window.__messages.push({ message: value.args.message, title: value.args.title });
      }
      return stringify.call(this, value, ...rest);
    };`);
  await startTask('快完成');
  const dialog = await until(() => shownWindow(session, '提示'), 'the dialog 提示', 10000);
  const stored = await storedTask('快完成');
  assert.equal(stored.pomodoroCount, 1);
  assert.equal(stored.timeLeft, 0);
  assert.equal(stored.isRunning, false);
  assert.equal(stored.timeRecords.length, 1);
  assert.ok(stored.timeRecords[0].duration >= 3, JSON.stringify(stored.timeRecords));
  assert.deepEqual(await inMain('return window.__messages'), [
    {
      message: '任务"快完成"的番茄时间完成！\n本次专注时长：25:00\n累计完成：1个番茄钟',
      title: '提示',
    },
  ]);
  assert.equal(await mainClock(), '25:00');
  await x11(session, 'xdotool', ['windowactivate', '--sync', dialog, 'key', 'Return']);
  await until(async () => !(await shownWindow(session, '提示')), 'the dialog closed');
});

test('a minimise opens the floating clock on the running task, which steers it', async () => {
  const { driver } = session;
  await switchToLabel(driver, 'main');
  await driver
    .findElement(By.css('.quadrant[data-quadrant="urgentImportant"] .add-task-btn'))
    .click();
  // Typed by script: the driver's key events carry no Chinese text.
  await driver.executeScript(`
    const field = document.querySelector('.modal-content input[type=text]');
    field.value = '写周报';
    field.dispatchEvent(new Event('input'));`);
  await driver.findElement(By.css('.modal-actions .add-btn')).click();
  await startTask('写周报');
  await sleep(1200);

  const burstsBefore = bursts();
  await x11(session, 'xdotool', ['windowminimize', mainWindowId]);
  const floating = await until(() => shownWindow(session, '番茄时钟'), 'the floating clock', 10000);
  const state = await x11(session, 'xprop', ['-id', floating, '_NET_WM_STATE']);
  assert.match(state.out, /_NET_WM_STATE_ABOVE/);
  // Its window table size, whatever the page's content would ask for.
  const geometry = await x11(session, 'xdotool', ['getwindowgeometry', floating]);
  assert.match(geometry.out, /Geometry: 150x150/);
  assert.equal(
    await inMain('return document.querySelector(".mini-window-task-name").textContent'),
    '写周报',
  );
  await until(async () => (await floatingText('.task-name')) === '写周报', 'the task name');
  await openerBurstDone(burstsBefore);
  const shown = seconds(await floatingText('.timer-display'));
  const counted = seconds(await mainClock());
  assert.ok(Math.abs(shown - counted) <= 1, `floating ${shown} s, main ${counted} s`);

  // 暂停 stops the main window's task; 开始 starts the first task (the finished one, anew).
  await switchToLabel(driver, FLOATING);
  await driver.findElement(By.css('.start-btn')).click();
  await session.app.out.waitFor('Sent toggle-timer event to main window');
  await until(async () => (await storedTask('写周报')).isRunning === false, 'the pause');
  assert.equal(await floatingText('.start-btn'), '开始');
  await sleep(600); // the button's guard
  await switchToLabel(driver, FLOATING);
  await driver.findElement(By.css('.start-btn')).click();
  await until(async () => (await storedTask('快完成')).isRunning === true, 'the first task');
  assert.equal((await storedTask('快完成')).timeLeft >= 1499, true);
  assert.equal(await floatingText('.start-btn'), '暂停');

  // × hides the floating clock; the countdown goes on.
  await switchToLabel(driver, FLOATING);
  await driver.findElement(By.css('.close-btn')).click();
  await until(async () => !(await shownWindow(session, '番茄时钟')), 'the floating clock hidden');
  const before = seconds(await mainClock());
  await sleep(2100);
  assert.ok(seconds(await mainClock()) <= before - 2, 'the countdown goes on');

  // A restore switches the strip off and leaves the floating clock as it is (hidden); the next
  // minimise shows it again, and the restore after that leaves it shown.
  await x11(session, 'wmctrl', ['-i', '-a', mainWindowId]);
  await until(() => inMain('return !document.querySelector(".mini-window")'), 'the strip gone');
  assert.equal(await shownWindow(session, '番茄时钟'), '');
  await x11(session, 'xdotool', ['windowminimize', mainWindowId]);
  await until(() => shownWindow(session, '番茄时钟'), 'the floating clock again', 10000);
  await x11(session, 'wmctrl', ['-i', '-a', mainWindowId]);
  await until(() => inMain('return !document.querySelector(".mini-window")'), 'the strip gone');
  await sleep(500);
  assert.notEqual(await shownWindow(session, '番茄时钟'), '');
});

test(
  `a countdown keeps to the wall clock over ${DRIFT_SECONDS} s, minimised with the floating clock hidden`,
  { timeout: (DRIFT_SECONDS + 60) * 1000 },
  async () => {
    const { driver } = session;
    // Stop what runs, then start a fresh countdown.
    await inMain(`document.querySelector('.timer-btn.running')?.click();`);
    const startedAt = seconds(await startTask('写周报'));
    await x11(session, 'xdotool', ['windowminimize', mainWindowId]);
    await until(() => shownWindow(session, '番茄时钟'), 'the floating clock', 10000);
    await switchToLabel(driver, FLOATING);
    await driver.findElement(By.css('.close-btn')).click();
    await until(async () => !(await shownWindow(session, '番茄时钟')), 'the floating clock hidden');

    await sleep(DRIFT_SECONDS * 1000);
    // The count against the time since the start, and how late each tick came.
    await switchToLabel(driver, 'main');
    const { elapsed, left, ticks } = await driver.executeScript(`
      return {
        elapsed: performance.now() - window.__startedAt,
        left: document.querySelector('.pomodoro-timer').textContent,
        ticks: window.__ticks,
      };`);
    const counted = startedAt - seconds(left);
    const late = ticks.map((at, i) => at - (i + 1) * 1000);
    const spread = (list) => `${Math.min(...list).toFixed(0)}..${Math.max(...list).toFixed(0)} ms`;
    console.log(
      `drift: ${counted} ticks in ${(elapsed / 1000).toFixed(3)} s; ticks late by ` +
        `${spread(late.slice(0, 10))} (first ten), ${spread(late.slice(-10))} (last ten)`,
    );
    assert.ok(Math.abs(elapsed / 1000 - counted) <= 1, `${counted} ticks in ${elapsed} ms`);

    // Shown again by the next minimise, the floating clock agrees.
    await x11(session, 'wmctrl', ['-i', '-a', mainWindowId]);
    await until(() => inMain('return !document.querySelector(".mini-window")'), 'the restore');
    const burstsBefore = bursts();
    await x11(session, 'xdotool', ['windowminimize', mainWindowId]);
    await until(() => shownWindow(session, '番茄时钟'), 'the floating clock again', 10000);
    await openerBurstDone(burstsBefore);
    const shown = seconds(await floatingText('.timer-display'));
    const main = seconds(await mainClock());
    assert.ok(Math.abs(shown - main) <= 1, `floating ${shown} s, main ${main} s`);
  },
);

// Running countdowns, the corner clock and the mini window as the main page draws them, inside
// a scripted stand-in for the shell.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  deliverEvent,
  skipReason,
  storedForm,
  taskRecord,
  useBrowser,
  waitFor,
} from './harness.js';

describe('countdowns on the page', { skip: skipReason }, () => {
  const browser = useBrowser();

  const storage = {
    quadrantTasks: storedForm({
      urgentImportant: [taskRecord(1, 'A'), taskRecord(2, 'B')],
      notUrgentImportant: [taskRecord(3, 'C')],
    }),
  };
  const item = (text) => `.task-item:has(.task-text:text-is("${text}"))`;
  const style = (page, selector, property) =>
    page.$eval(selector, (el, p) => getComputedStyle(el)[p], property);

  it('shows the running task’s ⏸ without hover, hides its ×, and disables every ▶', async () => {
    const { page } = await browser.openMainPage({ storage, shell: {} });
    await page.click(`${item('B')} .timer-btn`, { force: true });
    await page.mouse.move(600, 790); // away from every task
    assert.equal(await page.textContent(`${item('B')} .timer-btn`), ' ⏸ ');
    assert.match(await page.getAttribute(`${item('B')} .timer-btn`, 'class'), /\brunning\b/);
    await waitFor(
      async () => (await style(page, `${item('B')} .task-actions`, 'opacity')) === '1',
      'the running actions shown',
    );
    assert.equal(await style(page, `${item('A')} .task-actions`, 'opacity'), '0');
    for (const other of ['A', 'C']) {
      assert.equal(await page.isDisabled(`${item(other)} .timer-btn`), true, other);
    }
    // Under the pointer the × of the running task stays away, and a click there archives nothing.
    await page.hover(item('B'));
    assert.equal(await style(page, `${item('B')} .delete-btn`, 'display'), 'none');
    await page.hover(item('A'));
    assert.equal(await style(page, `${item('A')} .delete-btn`, 'display'), 'flex');
    assert.equal(await page.textContent('.pomodoro-status'), '运行中');
    await waitFor(
      async () => /^24:5\d$/.test(await page.textContent('.pomodoro-timer')),
      'the clock ticking',
    );
  });

  it('puts the mini window above an open dialog while the window is minimised', async () => {
    const { page } = await browser.openMainPage({ storage, shell: {} });
    await page.click('.quadrant[data-quadrant="urgentImportant"] .add-task-btn');
    await deliverEvent(page, 'vexil://window-minimize', {});
    await page.waitForSelector('.mini-window');
    assert.equal(await page.textContent('.mini-window-task-name'), 'A');
    assert.equal(await page.textContent('.mini-window-timer-text'), '25:00');
    const top = await page.evaluate(() => document.elementFromPoint(400, 20).className);
    assert.match(top, /mini-window/);
    const calls = await page.evaluate(() => window.__shellCalls.map((c) => c.cmd));
    assert.ok(calls.includes('open_draggable_pomodoro_window'));
    await deliverEvent(page, 'vexil://window-restore', {});
    await page.waitForSelector('.mini-window', { state: 'detached' });
  });

  it('moves the corner clock by a drag without switching it, and a click switches it', async () => {
    const { page } = await browser.openMainPage({ storage: {} });
    const box = await page.locator('.pomodoro-clock').boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 200, y - 150, { steps: 5 });
    await page.mouse.up();
    // The move is eased: its end comes later on a loaded machine (several seconds while the
    // other test files run their browsers beside this one).
    let moved;
    for (let tries = 0; tries < 100; tries++) {
      moved = await page.locator('.pomodoro-clock').boundingBox();
      if (Math.abs(moved.x - (box.x + 200)) <= 8 && Math.abs(moved.y - (box.y - 150)) <= 8) break;
      await page.waitForTimeout(100);
    }
    assert.ok(Math.abs(moved.x - (box.x + 200)) <= 8, `x ${moved.x}`);
    assert.ok(Math.abs(moved.y - (box.y - 150)) <= 8, `y ${moved.y}`);
    assert.equal(await page.textContent('.pomodoro-status'), '开始');
    await page.waitForTimeout(150);
    await page.click('.pomodoro-clock');
    assert.equal(await page.textContent('.pomodoro-status'), '运行中');
  });
});

// Adding, editing, ticking off, archiving, restoring and deleting tasks in the main page,
// opened as a plain page (no shell), with what local storage holds after each step.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { skipReason, storedForm, storedTasks, taskRecord, useBrowser } from './harness.js';

describe('task dialogs and archive', { skip: skipReason }, () => {
  const browser = useBrowser();

  const panel = (key) => `.quadrant[data-quadrant="${key}"]`;
  const texts = (page, selector) => page.$$eval(selector, (els) => els.map((el) => el.textContent));

  it('adds, edits, ticks off, archives, restores and deletes', async () => {
    const { page, console } = await browser.openMainPage();
    assert.equal(await page.evaluate(() => localStorage.getItem('quadrantTasks')), null);
    assert.deepEqual(await texts(page, `${panel('urgentImportant')} .empty-tip`), ['暂无任务']);

    // A blank title adds nothing and keeps the dialog as typed.
    await page.click(`${panel('urgentImportant')} .add-task-btn`);
    assert.equal(await page.textContent('.modal-content h3'), '添加任务 重要且紧急');
    assert.equal(await page.evaluate(() => document.activeElement.type), 'text');
    await page.keyboard.type('   ');
    await page.click('.modal-actions .add-btn');
    assert.equal(await page.inputValue('.modal-content input[type=text]'), '   ');

    // Enter in the title field adds; the fields are trimmed as the record says.
    await page.fill('.modal-content input[type=text]', '  Write report ');
    await page.fill('.modal-content textarea', '  ');
    await page.press('.modal-content input[type=text]', 'Enter');
    assert.equal(await page.$('.modal-overlay'), null);
    let stored = await storedTasks(page);
    const [added] = stored.tasks.urgentImportant;
    assert.equal(added.text, 'Write report');
    assert.equal(added.description, '  ');
    assert.equal(added.dueDate, null);
    assert.deepEqual(Object.keys(added), Object.keys(taskRecord(0, '')));
    assert.deepEqual(stored.archivedTasks, []);

    // A second task with a due date, through the add button.
    await page.click(`${panel('urgentImportant')} .add-task-btn`);
    await page.fill('.modal-content input[type=text]', 'Call Li');
    await page.fill('.modal-content input[type=datetime-local]', '2031-02-03T04:05');
    await page.click('.modal-actions .add-btn');
    assert.deepEqual(await texts(page, `${panel('urgentImportant')} .task-due-date`), [
      ' 📅 02-03 04:05',
    ]);

    // A click on the overlay cancels and empties the dialog.
    await page.click(`${panel('urgentImportant')} .add-task-btn`);
    await page.fill('.modal-content input[type=text]', 'discarded');
    await page.mouse.click(5, 5);
    assert.equal(await page.$('.modal-overlay'), null);
    await page.click(`${panel('urgentImportant')} .add-task-btn`);
    assert.equal(await page.inputValue('.modal-content input[type=text]'), '');
    await page.click('.cancel-btn');
    assert.equal((await storedTasks(page)).tasks.urgentImportant.length, 2);

    // Edit: double-click opens the live record; an empty due date stays the empty text.
    await page.dblclick(`${panel('urgentImportant')} .task-item >> nth=1`);
    assert.equal(await page.textContent('.modal-content h3'), '编辑任务');
    assert.equal(await page.inputValue('.modal-content input[type=text]'), 'Call Li');
    await page.fill('.modal-content input[type=text]', ' Call Li back ');
    await page.fill('.modal-content input[type=datetime-local]', '');
    await page.fill('.pomodoro-input input', '3');
    await page.click('.save-btn');
    stored = await storedTasks(page);
    assert.equal(stored.tasks.urgentImportant[1].text, 'Call Li back');
    assert.equal(stored.tasks.urgentImportant[1].dueDate, '');
    assert.equal(stored.tasks.urgentImportant[1].pomodoroCount, 3);
    // No time spent yet: the count is not shown.
    assert.equal(await page.$(`${panel('urgentImportant')} .task-stats`), null);

    // Tick off.
    await page.click(`${panel('urgentImportant')} .task-item >> nth=0 >> input[type=checkbox]`);
    assert.match(
      await page.getAttribute(`${panel('urgentImportant')} .task-item >> nth=0`, 'class'),
      /\bcompleted\b/,
    );
    assert.equal((await storedTasks(page)).tasks.urgentImportant[0].completed, true);

    // Archive the first task: its × shows under the pointer.
    const first = page.locator(`${panel('urgentImportant')} .task-item`).first();
    await first.hover();
    await first.locator('.delete-btn').click();
    stored = await storedTasks(page);
    assert.deepEqual(
      stored.tasks.urgentImportant.map((t) => t.text),
      ['Call Li back'],
    );
    const [archived] = stored.archivedTasks;
    assert.equal(archived.archived, true);
    assert.match(archived.archivedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.equal(archived.quadrant, 'urgentImportant');

    // The archive dialog lists only this quadrant's records.
    await page.click(`${panel('notUrgentImportant')} .archive-btn`);
    assert.deepEqual(await texts(page, '.archived-task-list .empty-tip'), [' 暂无历史记录 ']);
    await page.click('.modal-actions .add-btn');
    await page.click(`${panel('urgentImportant')} .archive-btn`);
    assert.equal(await page.textContent('.modal-content h3'), '重要且紧急 - 归档任务');
    assert.deepEqual(await texts(page, '.archived-task-text'), ['Write report']);
    assert.match(await page.textContent('.archived-task-date'), /^ 📦 \d\d-\d\d \d\d:\d\d$/);

    // Restore: the entry leaves, the task goes to the end of its quadrant.
    await page.click('.restore-btn');
    assert.deepEqual(await texts(page, '.archived-task-list .empty-tip'), [' 暂无历史记录 ']);
    stored = await storedTasks(page);
    const restored = stored.tasks.urgentImportant[1];
    assert.equal(restored.text, 'Write report');
    assert.equal('archived' in restored || 'archivedAt' in restored, false);
    assert.equal(restored.quadrant, 'urgentImportant');
    await page.mouse.click(5, 5);
    assert.equal(await page.$('.modal-overlay'), null);

    // Archive again and delete for good.
    const last = page.locator(`${panel('urgentImportant')} .task-item`).last();
    await last.hover();
    await last.locator('.delete-btn').click();
    await page.click(`${panel('urgentImportant')} .archive-btn`);
    await page.click('.archived-task-actions .delete-btn');
    stored = await storedTasks(page);
    assert.deepEqual(stored.archivedTasks, []);
    assert.deepEqual(
      stored.tasks.urgentImportant.map((t) => t.text),
      ['Call Li back'],
    );

    assert.deepEqual(console, []);
  });

  it('marks tasks by due date and hides actions until hovered', async () => {
    const local = (ms) => {
      const d = new Date(ms);
      const p = (n) => String(n).padStart(2, '0');
      return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}`;
    };
    const now = Date.now();
    const storage = {
      quadrantTasks: storedForm({
        urgentImportant: [
          taskRecord(1, 'soon', { dueDate: local(now + 30 * 60000) }),
          taskRecord(2, 'late', { dueDate: local(now - 3600000), completed: true }),
          taskRecord(3, 'later', { dueDate: local(now + 2 * 86400000) }),
          taskRecord(4, 'spent', { totalTimeSpent: 60, description: 'notes' }),
        ],
      }),
    };
    const { page } = await browser.openMainPage({ storage });
    const classes = await page.$$eval('.task-item', (els) => els.map((el) => el.className));
    assert.deepEqual(
      classes.map((c) =>
        c
          .split(' ')
          .filter((n) => n !== 'task-item')
          .sort(),
      ),
      [['expiring'], ['completed', 'expired'], [], []],
    );
    assert.deepEqual(await texts(page, '.task-stats'), [' 🍅 0个 ']);
    assert.deepEqual(await texts(page, '.task-description'), ['notes']);
    assert.equal(await page.$$eval('.task-description-placeholder', (els) => els.length), 3);

    const display = (i) =>
      page.$eval(`.task-item:nth-child(${i}) .delete-btn`, (el) => getComputedStyle(el).display);
    const opacity = (i) =>
      page.$eval(`.task-item:nth-child(${i}) .task-actions`, (el) => getComputedStyle(el).opacity);
    await page.mouse.move(1, 1);
    await page.waitForFunction(() =>
      [...document.querySelectorAll('.task-actions')].every(
        (el) => getComputedStyle(el).opacity === '0',
      ),
    );
    await page.hover('.task-item:nth-child(4)');
    await page.waitForFunction(
      () =>
        getComputedStyle(document.querySelector('.task-item:nth-child(4) .task-actions'))
          .opacity === '1',
    );
    assert.equal(await opacity(1), '0');
    assert.equal(await display(4), 'flex');

    // A running task (as its pause button marks it) shows its actions without the pointer,
    // and never its ×, not even under the pointer.
    await page.$eval('.task-item:nth-child(3) .timer-btn', (el) => el.classList.add('running'));
    await page.waitForFunction(
      () =>
        getComputedStyle(document.querySelector('.task-item:nth-child(3) .task-actions'))
          .opacity === '1',
    );
    assert.equal(await display(3), 'none');
    await page.hover('.task-item:nth-child(3)');
    assert.equal(await display(3), 'none');
  });
});

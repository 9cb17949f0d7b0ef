// Local storage full: the main page keeps the tasks it shows, says once that they were not
// saved, and the log keeps a record of it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import {
  addTask,
  pressReturnIn,
  shownWindow,
  useSession,
  waitForPages,
  waitUntil,
} from './harness.js';

const session = useSession({}, async (s) => {
  await waitForPages(s, ['main']);
  await waitUntil(
    async () => (await s.driver.findElements(By.css('.add-task-btn'))).length > 0,
    'the quadrants',
  );
});

// Takes every byte of the origin's storage but a few, under keys of its own.
const fillStorage = `
  let n = 0;
  for (const size of [256 * 1024, 4096, 64]) {
    const chunk = 'x'.repeat(size);
    try { for (;;) localStorage.setItem('fill' + n++, chunk); } catch (e) {}
  }
`;

const SAVE_FAILED = '^保存失败$';

const storedTitles = () =>
  session.driver.executeScript(
    "const s = localStorage.getItem('quadrantTasks'); return s && JSON.parse(s).tasks.urgentImportant.map((t) => t.text)",
  );

test(
  'a full storage is reported once per run of failed saves, and logged',
  { timeout: 120000 },
  async () => {
    const { driver } = session;
    await driver.executeScript(fillStorage);

    await addTask(session, '放不下');
    const id = await shownWindow(session, SAVE_FAILED, 10000);
    assert.ok(id, 'a message dialog says the changes were not saved');
    await pressReturnIn(session, id);

    // Still failing: shown on the page, not stored, and no second dialog.
    await addTask(session, '还是放不下');
    assert.equal(await shownWindow(session, SAVE_FAILED, 1500), null);
    const shown = await driver.executeScript(
      "return [...document.querySelectorAll('.task-text')].map((e) => e.textContent)",
    );
    assert.deepEqual(shown, ['放不下', '还是放不下']);
    assert.equal(await storedTitles(), null);

    const log = readFileSync(
      path.join(session.home, 'data', 'com.kestrel-pad.app', 'logs', '青隼台.log'),
      'utf8',
    );
    const records = log.split('\n').filter((line) => line.includes('Could not save the tasks'));
    assert.equal(records.length, 1, log);
    assert.match(
      records[0],
      /\[webview:vexil:\/\/localhost\/[^\]]*\]\[ERROR\] .*QuotaExceededError/,
    );

    // Room again: the next change saves everything the page holds.
    await driver.executeScript(
      "for (const k of Object.keys(localStorage)) if (k.startsWith('fill')) localStorage.removeItem(k);",
    );
    await addTask(session, '有地方了');
    await waitUntil(async () => (await storedTitles())?.length === 3, 'the saved tasks');
    assert.deepEqual(await storedTitles(), ['放不下', '还是放不下', '有地方了']);
  },
);

// The page as a whole: narrow layout, language kept across reloads, unreadable stored tasks.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { skipReason, storedForm, storedTasks, taskRecord, useBrowser } from './harness.js';

describe('main page', { skip: skipReason }, () => {
  const browser = useBrowser();

  const columns = (page) =>
    page.$eval(
      '.quadrant-grid',
      (el) => getComputedStyle(el).gridTemplateColumns.split(' ').length,
    );

  for (const [width, count] of [
    [768, 1],
    [769, 2],
  ]) {
    it(`lays the grid out in ${count} column(s) at ${width} px`, async () => {
      const storage = {
        quadrantTasks: storedForm({ urgentImportant: [taskRecord(1, 'A', { description: 'd' })] }),
      };
      const { page } = await browser.openMainPage({
        storage,
        viewport: { width, height: 700 },
      });
      assert.equal(await columns(page), count);
      // Narrow: a task's title and description rows stack, actions below at the left.
      const direction = await page.$eval(
        '.task-description-row',
        (el) => getComputedStyle(el).flexDirection,
      );
      assert.equal(direction, count === 1 ? 'column' : 'row');
      const order = await page.$$eval('.quadrant', (els) => els.map((el) => el.dataset.quadrant));
      assert.deepEqual(order, [
        'urgentImportant',
        'notUrgentImportant',
        'urgentNotImportant',
        'notUrgentNotImportant',
      ]);
    });
  }

  it('keeps English across a reload, and marks the chosen language', async () => {
    const { page, console } = await browser.openMainPage();
    await page.click('.floating-menu-btn');
    const buttons = page.locator('.language-selector button');
    assert.deepEqual(await buttons.allTextContents(), ['中文', 'English']);
    await buttons.nth(1).click();
    // The language row keeps the menu open and follows the switch at once.
    assert.equal(await page.textContent('.language-selector span'), 'Language:');
    assert.deepEqual(
      await page.$$eval('.language-selector button.active', (els) =>
        els.map((el) => el.textContent.trim()),
      ),
      ['English'],
    );
    assert.equal(await page.evaluate(() => localStorage.getItem('appLanguage')), 'en');

    await page.reload();
    await page.waitForSelector('.quadrant h3');
    assert.equal(await page.textContent('.quadrant h3'), 'Urgent & Important');
    assert.equal(await page.textContent('.empty-tip'), 'No tasks yet');
    assert.equal(await page.title(), '青隼台 (KestrelPad)');
    assert.ok(console.includes('Loaded saved language: en'));

    // A click outside the dropdown and its button closes the menu.
    await page.click('.floating-menu-btn');
    await page.click('.quadrant h3');
    assert.equal(await page.$('.floating-menu-dropdown'), null);
  });

  // A regional Chinese code has no texts of its own either: English, not its parent language.
  for (const code of ['fr', 'zh-CN']) {
    it(`shows English for the stored language ${code}, with neither button marked`, async () => {
      const { page } = await browser.openMainPage({
        storage: { appLanguage: code },
      });
      assert.equal(await page.textContent('.quadrant h3'), 'Urgent & Important');
      await page.click('.floating-menu-btn');
      assert.equal(await page.$('.language-selector button.active'), null);
      assert.equal(await page.evaluate(() => localStorage.getItem('appLanguage')), code);
    });
  }

  it('keeps unreadable stored tasks under a second key before starting empty', async () => {
    const broken = '{"tasks":{"urgentImportant":[{"id":1,"text":"lost?"}]';
    const { page, console } = await browser.openMainPage({
      storage: { quadrantTasks: broken },
    });
    const keys = await page.evaluate(() => Object.keys(localStorage));
    const kept = keys.find((k) => k.startsWith('quadrantTasks.unreadable.'));
    assert.ok(kept, `no copy among ${keys}`);
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), kept), broken);
    assert.deepEqual(await storedTasks(page), JSON.parse(storedForm({})));
    assert.match(console[0], /^Error parsing saved tasks:/);
    assert.ok(console[1].includes(kept));
    assert.equal(await page.$$eval('.task-item', (els) => els.length), 0);
  });
});

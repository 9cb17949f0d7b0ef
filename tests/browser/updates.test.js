// The update banner and the menu's update status block in the built page, inside a stand-in
// shell whose updater answers as the test scripts it.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { skipReason, useBrowser, waitFor } from './harness.js';

const UPDATE = {
  rid: 3,
  currentVersion: '1.0.0',
  version: '1.2.0',
  date: null,
  body: 'Faster\nSmaller',
  rawJson: { version: '1.2.0', notes: 'Faster\nSmaller' },
};

// The stand-in shell: the mount's native steps answer at once; the updater as given.
const shell = (updater) => ({
  'plugin:app|version': { value: '1.0.0' },
  'plugin:autostart|is_enabled': { value: false },
  ...updater,
});

const calls = (page, cmd) =>
  page.evaluate((name) => window.__shellCalls.filter((c) => c.cmd === name), cmd);

// Answers the page's waiting call of `cmd`, as the shell does.
async function answer(page, cmd, reply) {
  await page.evaluate(
    ({ name, reply }) => {
      const call = window.__shellCalls.findLast((c) => c.cmd === name);
      window.vexilIpc.deliver({ type: 'answer', id: call.id, ...reply });
    },
    { name: cmd, reply },
  );
}

// Sends download events on the channel the page opened for its installation.
async function sendEvents(page, ...events) {
  await page.evaluate((list) => {
    const call = window.__shellCalls.findLast(
      (c) => c.cmd === 'plugin:updater|download_and_install',
    );
    for (const message of list) {
      window.vexilIpc.deliver({ type: 'channel', channel: call.args.onEvent, message });
    }
  }, events);
}

// What the status block shows, as drawn: its text with the line breaks it renders, the bar's
// width in percent (null without a bar) and the install button's text and state (null without).
const statusBlock = (page) =>
  page.evaluate(() => {
    const block = document.querySelector('.menu-update-status');
    if (!block) return null;
    const bar = block.querySelector('.progress-bar');
    const button = block.querySelector('.install-update-btn');
    return {
      text: block.querySelector('p').innerText,
      bar: bar ? Math.round((bar.offsetWidth / bar.parentElement.offsetWidth) * 100) : null,
      button: button ? [button.textContent.trim(), button.disabled] : null,
    };
  });

async function openMenu(page) {
  if (!(await page.$('.floating-menu-dropdown'))) await page.click('.floating-menu-btn');
}

async function checkFromMenu(page) {
  await openMenu(page);
  await page.click('.floating-menu-dropdown .menu-item:first-child');
  await waitFor(
    async () => (await page.textContent('.floating-menu-dropdown .menu-item')) === '检查更新',
    'the check to end',
  );
}

describe('update check', { skip: skipReason }, () => {
  const browser = useBrowser();

  it('shows a found update in the status block and slides the banner in', async () => {
    const { page } = await browser.openMainPage({
      shell: shell({ 'plugin:updater|check': { value: UPDATE } }),
    });
    assert.equal(await page.$('.update-notification'), null);
    await checkFromMenu(page);

    assert.deepEqual(await statusBlock(page), {
      text: '发现新版本 1.2.0\nFaster\nSmaller',
      bar: null,
      button: ['安装更新', false],
    });
    const banner = await page.$eval('.update-notification', async (el) => {
      const style = getComputedStyle(el);
      const slide = [...document.styleSheets]
        .flatMap((sheet) => [...sheet.cssRules])
        .find((rule) => rule instanceof CSSKeyframesRule && rule.name === style.animationName);
      const from = slide.findRule('from').style;
      await Promise.all(el.getAnimations().map((a) => a.finished));
      const box = el.getBoundingClientRect();
      return {
        text: el.innerText.replace(/\s+/g, ' ').trim(),
        animation: [style.animationDuration, style.animationTimingFunction],
        // Moved right by its own width (the build writes translateX as translate).
        from: [from.transform.replace('translateX', 'translate'), from.opacity],
        fromTopRight: [Math.round(box.top), Math.round(innerWidth - box.right)],
        above: Number(style.zIndex),
      };
    });
    assert.deepEqual(banner, {
      text: '发现新版本 立即升级',
      animation: ['0.3s', 'ease-out'],
      from: ['translate(100%)', '0'],
      fromTopRight: [16, 16],
      above: 1100,
    });
    // The banner is the first thing the page draws.
    assert.equal(
      await page.$eval('main', (el) => el.firstElementChild.className),
      'update-notification',
    );
  });

  it('keeps the status in its language while banner and button follow a switch', async () => {
    const { page } = await browser.openMainPage({
      shell: shell({ 'plugin:updater|check': { value: UPDATE } }),
    });
    await checkFromMenu(page);
    await page.click('.language-selector button:text-is("English")');
    assert.deepEqual(await statusBlock(page), {
      text: '发现新版本 1.2.0\nFaster\nSmaller',
      bar: null,
      button: ['Install Update', false],
    });
    assert.equal(
      (await page.innerText('.update-notification')).replace(/\s+/g, ' ').trim(),
      'New version available Update Now',
    );
  });

  // The banner stays for the rest of the run: the + buttons along the top must stay reachable.
  // Two columns put the top-right quadrant's + under the banner's corner; one column, the first
  // quadrant's; English makes the banner wider.
  for (const [width, quadrant, language] of [
    [800, 'notUrgentImportant', 'zh'],
    [800, 'notUrgentImportant', 'en'],
    [500, 'urgentImportant', 'en'],
  ]) {
    it(`leaves room for the banner: the top + stays clickable at ${width} px (${language})`, async () => {
      const { page } = await browser.openMainPage({
        viewport: { width, height: 600 },
        storage: { appLanguage: language },
        shell: shell({ 'plugin:updater|check': { value: UPDATE } }),
      });
      await openMenu(page);
      await page.click('.floating-menu-dropdown .menu-item:first-child');
      await page.waitForSelector('.update-notification');
      await page.mouse.click(5, 300); // closes the menu
      await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
      const [banner, grid] = await page.$$eval(
        ['.update-notification', '.quadrant-grid'].join(),
        (els) => els.map((el) => el.getBoundingClientRect().toJSON()),
      );
      // The grid begins below the banner, as far below it as the banner is from the top.
      assert.equal(Math.round(grid.top - banner.bottom), 16);
      // Playwright clicks only once nothing else would take the click at the button's centre.
      await page.click(`.quadrant[data-quadrant="${quadrant}"] .add-task-btn`, { timeout: 2000 });
      await page.waitForSelector('.modal-overlay');
    });
  }

  it('disables its menu row while it runs, and shows a failure with its line breaks', async () => {
    const { page } = await browser.openMainPage({
      shell: shell({ 'plugin:updater|check': 'never' }),
    });
    await openMenu(page);
    await page.click('.floating-menu-dropdown .menu-item:first-child');
    const row = () =>
      page.$eval('.floating-menu-dropdown .menu-item', (el) => [
        el.textContent.trim(),
        el.disabled,
      ]);
    assert.deepEqual(await row(), ['检查更新中...', true]);
    assert.equal((await statusBlock(page)).text, '正在检查更新...');

    await answer(page, 'plugin:updater|check', { ok: false, error: 'Network down' });
    await waitFor(async () => !(await row())[1], 'the row to come back');
    assert.deepEqual(await row(), ['检查更新', false]);
    assert.deepEqual(await statusBlock(page), {
      text: '检查更新失败: Network down\n\n详细信息:\nNetwork down',
      bar: null,
      button: null,
    });
    assert.equal(await page.$('.update-notification'), null);
  });

  it('runs first 3000 ms after the start-at-login step has finished', async () => {
    const { page } = await browser.openMainPage({
      clock: true,
      shell: shell({ 'plugin:autostart|is_enabled': 'never' }),
    });
    await waitFor(async () => (await calls(page, 'plugin:autostart|is_enabled')).length === 1);
    await page.clock.pauseAt(Date.now() + 10_000);
    await page.clock.runFor(5000);
    assert.deepEqual(await calls(page, 'plugin:updater|check'), [], 'checked before the step');

    // The check begins with its first log record.
    const started = async () =>
      (await calls(page, 'plugin:log|log')).some((c) => c.args.message === '开始检查更新...');
    await answer(page, 'plugin:autostart|is_enabled', { ok: true, value: false });
    await page.clock.runFor(2999);
    assert.equal(await started(), false);
    await page.clock.runFor(1);
    assert.equal(await started(), true);
    await page.clock.runFor(10);
    assert.equal((await calls(page, 'plugin:updater|check')).length, 1);
  });
});

describe('update installation', { skip: skipReason }, () => {
  const browser = useBrowser();

  // A page whose check has found UPDATE, installing it from `button`; the download waits for
  // the events and the answer the test sends.
  async function installFrom(button) {
    const { page } = await browser.openMainPage({
      shell: shell({
        'plugin:updater|check': { value: UPDATE },
        'plugin:updater|download_and_install': 'never',
      }),
    });
    await checkFromMenu(page);
    await page.click(button);
    await waitFor(
      async () => (await calls(page, 'plugin:updater|download_and_install')).length === 1,
      'the download call',
    );
    return page;
  }

  it('started from the banner, shows its progress once the menu opens, and can be retried', async () => {
    const page = await installFrom('.update-notification-btn');
    // The click on the banner fell outside the menu, which closed.
    assert.equal(await page.$('.floating-menu-dropdown'), null);
    const [call] = await calls(page, 'plugin:updater|download_and_install');
    assert.equal(call.args.rid, 3);
    assert.equal(typeof call.args.onEvent, 'number');

    await sendEvents(
      page,
      { event: 'Started', data: { contentLength: 1000 } },
      { event: 'Progress', data: { chunkLength: 300 } },
      { event: 'Progress', data: { chunkLength: 300 } },
    );
    await openMenu(page);
    // The bar's width moves over 0.3 s.
    await waitFor(async () => (await statusBlock(page)).bar === 60, 'the bar at 60 %');
    assert.deepEqual(await statusBlock(page), {
      text: '正在下载更新... 60%',
      bar: 60,
      button: ['正在更新...', true],
    });

    await sendEvents(
      page,
      { event: 'Progress', data: { chunkLength: 400 } },
      { event: 'Finished' },
    );
    assert.equal((await statusBlock(page)).text, '正在安装更新...');

    await answer(page, 'plugin:updater|download_and_install', {
      ok: false,
      error: 'The signature verification failed',
    });
    await waitFor(async () => (await statusBlock(page)).bar === null, 'the bar to go');
    assert.deepEqual(await statusBlock(page), {
      text: '安装更新失败: The signature verification failed\n\n详细信息:\nThe signature verification failed',
      bar: null,
      button: ['安装更新', false],
    });
    assert.ok(await page.$('.update-notification'), 'the banner stays');
  });

  it('without a size counts the bytes and leaves the bar empty', async () => {
    const page = await installFrom('.install-update-btn');
    await sendEvents(
      page,
      { event: 'Started', data: { contentLength: null } },
      { event: 'Progress', data: { chunkLength: 1_234_567 } },
    );
    assert.deepEqual(await statusBlock(page), {
      text: '正在下载更新... 1.2 MB',
      bar: 0,
      button: ['正在更新...', true],
    });
  });
});

// The menu, Help and the About dialog, in the built page.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { appVersion } from '../../scripts/app-version.js';
import { skipReason, storedForm, taskRecord, useBrowser, waitFor } from './harness.js';

const HELP = `使用帮助：

1. 添加任务：点击每个象限右上角的 + 图标
2. 拖动排序：点击任务左侧的拖动手柄进行拖动
3. 开始番茄计时：点击任务的开始按钮
4. 标记完成：点击任务的复选框
5. 删除任务：点击任务的删除按钮
6. 检查更新：在右下角菜单中点击检查更新
7. 番茄时钟：点击左下角番茄图标开始/暂停倒计时
8. 悬浮窗：在菜单中点击悬浮窗选项打开可拖动的番茄钟`;

const EMAIL = 'contact@kestrel-pad.app';

// Answers of the stand-in shell for a page that mounts inside it.
const SHELL = {
  'plugin:app|version': { value: '2.3.4' },
  'plugin:autostart|is_enabled': { value: false },
};

const dialogCalls = (page) =>
  page.evaluate(() =>
    window.__shellCalls.filter((m) => m.cmd === 'plugin:dialog|message').map((m) => m.args),
  );
const menuOpen = async (page) => (await page.$('.floating-menu-dropdown')) !== null;

describe('menu', { skip: skipReason }, () => {
  const browser = useBrowser();

  it('lists its rows in order, with the switch and the language row', async () => {
    const { page } = await browser.openMainPage();
    await page.click('.floating-menu-btn');
    const rows = await page.$$eval('.floating-menu-dropdown > *', (els) =>
      els.map((el) => [el.tagName, el.className, el.textContent.replace(/\s+/g, ' ').trim()]),
    );
    assert.deepEqual(rows, [
      ['BUTTON', 'menu-item', '检查更新'],
      ['BUTTON', 'menu-item', '关于'],
      ['DIV', 'menu-item switch-container', '开机自启'],
      ['BUTTON', 'menu-item', '帮助'],
      ['BUTTON', 'menu-item', '悬浮窗'],
      ['DIV', 'menu-item language-selector', '语言:中文English'],
    ]);
    const knob = await page.$$eval('.switch-container .switch > *', (els) =>
      els.map((el) => `${el.tagName}.${el.className}${el.type ? ':' + el.type : ''}`),
    );
    assert.deepEqual(knob, ['INPUT.:checkbox', 'SPAN.slider']);
  });

  it('closes on a click outside, which still does its own work, and on its button', async () => {
    const storage = { quadrantTasks: storedForm({ urgentImportant: [taskRecord(1, 'A')] }) };
    const { page } = await browser.openMainPage({ storage });
    await page.click('.floating-menu-btn');
    await page.click('.task-item input[type=checkbox]');
    assert.equal(await menuOpen(page), false);
    assert.ok(await page.$('.task-item.completed'));

    await page.click('.floating-menu-btn');
    assert.equal(await menuOpen(page), true);
    await page.click('.floating-menu-btn');
    assert.equal(await menuOpen(page), false);
  });

  for (const [row, closes] of [
    ['关于', true],
    ['帮助', true],
    ['悬浮窗', true],
    ['检查更新', false],
    ['English', false],
  ]) {
    it(`${closes ? 'closes' : 'stays open'} when ${row} is chosen`, async () => {
      const { page } = await browser.openMainPage({ shell: SHELL });
      await page.click('.floating-menu-btn');
      await page.click(`.floating-menu-dropdown button:text-is("${row}")`);
      assert.equal(await menuOpen(page), !closes);
    });
  }

  it('keeps open on the switch, and the update row reports that it needs the application', async () => {
    const { page } = await browser.openMainPage();
    await page.click('.floating-menu-btn');
    await page.click('.switch .slider');
    // Outside the shell the switch cannot change: it shows the page's state again.
    assert.equal(await page.isChecked('.switch input'), false);
    await page.click('.floating-menu-dropdown button:text-is("检查更新")');
    assert.equal(await page.textContent('.menu-update-status p'), '更新检查仅在应用中可用');
    assert.equal(await menuOpen(page), true);
  });

  it('shows the help text after the menu has closed', async () => {
    const { page } = await browser.openMainPage({ shell: SHELL });
    await page.click('.floating-menu-btn');
    await page.click('.floating-menu-dropdown button:text-is("帮助")');
    await waitFor(async () => (await dialogCalls(page)).length > 0, 'the help message');
    assert.deepEqual(await dialogCalls(page), [{ message: HELP, title: '帮助' }]);
    assert.equal(await menuOpen(page), false);
  });
});

describe('About dialog', { skip: skipReason }, () => {
  const browser = useBrowser();

  async function openAbout(options) {
    const opened = await browser.openMainPage(options);
    await opened.page.click('.floating-menu-btn');
    await opened.page.click('.floating-menu-dropdown button:nth-child(2)');
    await opened.page.waitForSelector('.about-contact-modal');
    return opened;
  }

  it('keeps its Chinese texts in English mode', async () => {
    const { page } = await openAbout({ storage: { appLanguage: 'en' } });
    const texts = await page.$$eval(
      '.about-contact-modal :is(h3, h4, p, .version-info, .contact-label, a, button)',
      (els) => els.map((el) => el.textContent.trim()),
    );
    assert.deepEqual(texts, [
      '关于青隼台',
      `版本号: ${appVersion()}`,
      '系统简介',
      '青隼台是一款为职场人士设计的桌面可视化效率工具。它通过四象限任务管理、桌面磁贴倒计时、优先级标记与离线存储，帮助你将庞杂的工作拆解为可执行的节点，让重要事项时刻可见、精准推进。',
      '我们的使命',
      '让每一位职场人，都能轻松掌控自己的时间与重心。',
      '我们相信，高效不是堆砌工具，而是用最简单的方式，让对的事始终浮现在眼前。青隼台致力于消除任务混乱与 deadline 焦虑，成为你桌面上最可靠的"第二大脑"。',
      '我们的愿景',
      '成为职场人首选的"效率陪伴型"桌面工具，从个人时间管理出发，构建知识变现与协作生态。',
      '未来，青隼台将融入智能四象限、番茄专注、职场社群与付费知识服务，让每一份努力都能被看见、被沉淀、被增值。我们期待，青隼台不仅是你的倒计时器，更是你职业成长的见证者与加速器。',
      '联系我们',
      '这里写明方便反馈问题及合作洽谈',
      '邮箱：',
      EMAIL,
      '📋',
      '企业微信：',
      '请扫描二维码添加企业微信',
      '本软件遵循离线优先、隐私安全的设计原则。你的数据，只属于你。',
      '关闭',
    ]);
    assert.equal(await page.getAttribute('.contact-value a', 'href'), `mailto:${EMAIL}`);
    assert.equal(await page.getAttribute('.copy-icon', 'title'), '复制邮箱');
    const image = await page.$eval('img[alt="企业微信"]', (img) => [
      img.complete && img.naturalWidth > 0,
      img.clientWidth,
      img.clientHeight,
    ]);
    assert.deepEqual(image, [true, 200, 200]);
    // The menu's own texts did follow the language.
    assert.equal(await page.textContent('.floating-menu-btn'), ' ☰ ');
  });

  it('shows the version the shell answers', async () => {
    const { page } = await openAbout({ shell: SHELL });
    assert.equal(await page.textContent('.version-info'), '版本号: 2.3.4');
  });

  it('closes by its button and by the overlay, not by a click inside', async () => {
    const { page } = await openAbout();
    await page.click('.about-contact-modal .version-info');
    assert.ok(await page.$('.about-contact-modal'));
    await page.click('.modal-overlay', { position: { x: 5, y: 5 } });
    assert.equal(await page.$('.about-contact-modal'), null);

    await page.click('.floating-menu-btn');
    await page.click('.floating-menu-dropdown button:nth-child(2)');
    await page.click('.about-contact-modal .modal-actions button');
    assert.equal(await page.$('.about-contact-modal'), null);
  });

  it('copies the address and says so', async () => {
    const { page, context } = await openAbout({ shell: SHELL });
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.click('.copy-icon');
    await waitFor(async () => (await dialogCalls(page)).length > 0, 'the copy message');
    assert.deepEqual(await dialogCalls(page), [{ message: '邮箱已复制到剪贴板', title: '提示' }]);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), EMAIL);
  });

  it('names the address when the clipboard refuses', async () => {
    const init = () => {
      navigator.clipboard.writeText = () =>
        Promise.reject(new DOMException('denied', 'NotAllowedError'));
    };
    const { page, console } = await openAbout({ shell: SHELL, init });
    await page.click('.copy-icon');
    await waitFor(async () => (await dialogCalls(page)).length > 0, 'the fallback message');
    assert.deepEqual(await dialogCalls(page), [
      { message: `无法复制邮箱，请手动复制：${EMAIL}`, title: '提示' },
    ]);
    assert.ok(
      console.some((line) => line.startsWith('Failed to copy email:')),
      console.join('\n'),
    );
  });
});

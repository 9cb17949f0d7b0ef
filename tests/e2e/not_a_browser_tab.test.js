// The program's pages are not browser tabs: a reloaded page gets nothing meant for the document
// before it, and a right click offers no browser menu (text fields keep their editing menu).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, until } from 'selenium-webdriver';
import {
  invokeIn,
  pressReturnIn,
  shownWindow,
  useSession,
  waitForLabel,
  windowGone,
  x11,
} from './harness.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let mainId;
const session = useSession({}, async (session) => {
  await waitForLabel(session, 'main');
  mainId = await shownWindow(session, '^青隼台 \\(KestrelPad\\)$', 20000);
  assert.ok(mainId, 'the main window is on screen');
});

const mainLoaded = () =>
  session.driver.wait(until.elementLocated(By.css('.quadrant-grid .quadrant')), 15000);

// Pop-up menus on screen (not tooltips, which a task's title brings up too).
async function shownMenus() {
  const { out } = await x11(session, 'xwininfo', ['-root', '-children']);
  const menus = [];
  for (const [, id] of out.matchAll(/^\s+(0x[0-9a-f]+) /gm)) {
    const type = (await x11(session, 'xprop', ['-id', id, '_NET_WM_WINDOW_TYPE'])).out;
    if (!/_NET_WM_WINDOW_TYPE_(POPUP|DROPDOWN)_MENU/.test(type)) continue;
    const info = (await x11(session, 'xwininfo', ['-id', id])).out;
    if (/Map State: IsViewable/.test(info)) menus.push(id);
  }
  return menus;
}

async function menuShown(ms = 5000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if ((await shownMenus()).length > 0) return true;
    await sleep(100);
  }
  return false;
}

// Right-clicks the middle of `element` in the main window as a user would.
async function rightClick(element) {
  const { x, y, width, height } = await element.getRect();
  await x11(session, 'xdotool', [
    'mousemove',
    '--window',
    mainId,
    String(Math.round(x + width / 2)),
    String(Math.round(y + height / 2)),
    'click',
    '3',
  ]);
}

test('after a reload, the answer to a call of the document before never reaches the new one', async () => {
  const { driver } = session;
  // Both documents call through their own client. The new document's call takes the old call's
  // number where its client's numbers come near it (as they would if every document counted from
  // 1): counted up in one go, so that none of the page's own calls come in between.
  const call = (title, target) =>
    driver.executeScript(
      `const ipc = window.vexilIpc;
       let n = ipc.addHandler(() => {});
       ipc.removeHandler(n);
       while (n < arguments[1] - 1 && arguments[1] - n < 1e6) {
         n = ipc.addHandler(() => {});
         ipc.removeHandler(n);
       }
       window.__answer = null;
       ipc.invoke('plugin:dialog|message', { title: arguments[0], message: '-' }).then(
         (v) => (window.__answer = { ok: true, v }),
         (e) => (window.__answer = { ok: false, e }),
       );
       return n + 1;`,
      title,
      target,
    );
  const oldCall = await call('e2e 旧页', 0);
  const oldDialog = await shownWindow(session, '^e2e 旧页$');
  assert.ok(oldDialog, "the first document's dialog is shown");

  await driver.navigate().refresh();
  await mainLoaded();
  await call('e2e 新页', oldCall);
  const newDialog = await shownWindow(session, '^e2e 新页$');
  assert.ok(newDialog, "the new document's dialog is shown");

  await pressReturnIn(session, oldDialog);
  assert.equal(await windowGone(session, '^e2e 旧页$'), true);
  // Answers reach a page in the order they were sent: once this one is back, the old dialog's
  // answer would have arrived too.
  assert.equal((await invokeIn(session, 'main', 'greet', { name: 'x' })).ok, true);
  assert.equal(await driver.executeScript('return window.__answer'), null);

  await pressReturnIn(session, newDialog);
  assert.equal(await windowGone(session, '^e2e 新页$'), true);
  const answer = await driver.wait(() => driver.executeScript('return window.__answer'), 5000);
  assert.deepEqual(answer, { ok: true, v: 'Ok' });
});

test('a right click on a task offers no menu, a text field its editing menu', async () => {
  const { driver } = session;
  await waitForLabel(session, 'main');
  await mainLoaded();
  await driver.executeScript(`
    window.__contextMenus = [];
    document.addEventListener('contextmenu', (e) => window.__contextMenus.push(e.target.tagName));
  `);
  assert.deepEqual(await shownMenus(), []);

  await driver.findElement(By.css('.add-task-btn')).click();
  const field = await driver.wait(
    until.elementLocated(By.css('.modal-content input[type="text"]')),
    5000,
  );
  await field.sendKeys('右键 任务');
  await driver.executeScript('arguments[0].select()', field);
  const value = () => field.getAttribute('value');

  // The menu's items are chosen by their mnemonics. Reload, Back and Forward (R, B, F) find no
  // item: the menu stays open and the page stays as it is.
  await rightClick(field);
  assert.equal(await menuShown(), true, 'the text field offers its editing menu');
  await x11(session, 'xdotool', ['key', 'r', 'b', 'f']);
  await sleep(300);
  assert.equal((await shownMenus()).length, 1, 'no item for R, B or F');
  // Cut (T) takes the selected text out, Paste (P) puts it back.
  await x11(session, 'xdotool', ['key', 't']);
  await driver.wait(async () => (await value()) === '', 5000, 'the text cut');
  assert.deepEqual(await shownMenus(), []);
  await rightClick(field);
  assert.equal(await menuShown(), true);
  await x11(session, 'xdotool', ['key', 'p']);
  await driver.wait(async () => (await value()) === '右键 任务', 5000, 'the text pasted');
  assert.deepEqual(await shownMenus(), []);

  await driver.findElement(By.css('.modal-content .add-btn')).click();
  const task = await driver.wait(until.elementLocated(By.css('.task-item .task-text')), 5000);
  await rightClick(task);
  // The page's own handling sees the click, and then no menu follows: the answer to a call made
  // after the page saw it comes back after anything WebKit would have done for the click.
  await driver.wait(
    () => driver.executeScript('return window.__contextMenus.length === 3'),
    5000,
    'the page sees all three right clicks',
  );
  assert.equal((await invokeIn(session, 'main', 'greet', { name: 'x' })).ok, true);
  assert.equal(await menuShown(500), false, 'no menu on a task');
  assert.deepEqual(await driver.executeScript('return window.__contextMenus'), [
    'INPUT',
    'INPUT',
    'SPAN',
  ]);
});

// Message dialogs from the real main page: a GTK dialog of its own that leaves the page running.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pressReturnIn, shownWindow, switchToLabel, useSession, windowGone } from './harness.js';

const session = useSession({}, async ({ driver }) => {
  await switchToLabel(driver, 'main');
});

const visibleWindow = (pattern) => shownWindow(session, pattern);
const gone = (pattern) => windowGone(session, pattern);
const pressReturn = (id) => pressReturnIn(session, id);

test('a message is answered only when its dialog is closed, and the page runs meanwhile', async () => {
  await session.driver.executeScript(`
    window.__dialogAnswer = undefined;
    window.vexilIpc.invoke('plugin:dialog|message', {
      title: 'e2e 提示',
      message: '<b>不是标记</b> 100%s',
    }).then((v) => (window.__dialogAnswer = { ok: true, v }), (e) => (window.__dialogAnswer = { ok: false, e }));
  `);
  const id = await visibleWindow('^e2e 提示$');
  assert.ok(id, 'the dialog window is shown');
  // The page answers scripts while the dialog is open, and the call is still waiting.
  assert.equal(
    await session.driver.executeScript('return window.__dialogAnswer === undefined'),
    true,
  );

  await pressReturn(id);
  assert.equal(await gone('^e2e 提示$'), true);
  const end = Date.now() + 5000;
  let answer;
  while (
    !(answer = await session.driver.executeScript('return window.__dialogAnswer')) &&
    Date.now() < end
  ) {
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.deepEqual(answer, { ok: true, v: 'Ok' });
});

test('alert returns at once and shows a dialog titled with the product name', async () => {
  const returned = await session.driver.executeScript(`return String(alert('任务完成'))`);
  assert.equal(returned, 'undefined');
  const id = await visibleWindow('^青隼台$');
  assert.ok(id, 'the alert dialog is shown');
  await pressReturn(id);
  assert.equal(await gone('^青隼台$'), true);
});

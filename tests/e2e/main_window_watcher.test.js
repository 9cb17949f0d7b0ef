import { test } from 'node:test';
import assert from 'node:assert/strict';
import { switchToLabel, useSession, x11 } from './harness.js';

// Registers a listener from the current page through the bridge's message protocol and keeps
// what reaches it in window.__watched; resolves with the listen request's answer.
const listenScript = `
  const [event, handler, done] = arguments;
  window.__watched = window.__watched || [];
  const id = 800000000 + handler;
  const previous = window.vexilIpc.deliver;
  window.vexilIpc.deliver = (m) => {
    const msg = typeof m === 'string' ? JSON.parse(m) : m;
    if (msg.type === 'event' && msg.listener === handler) window.__watched.push({ event: msg.event, payload: msg.payload });
    else if (msg.type === 'answer' && msg.id === id) done(msg);
    else if (previous) previous(m);
  };
  window.vexilIpc.post(JSON.stringify({ type: 'invoke', id, cmd: 'plugin:event|listen', args: { event, handler } }));
`;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function watched(driver) {
  return driver.executeScript('return window.__watched || []');
}

async function until(check, what, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

let mainId;
const session = useSession({}, async (session) => {
  // The events reach every page that listens. They are watched from the floating clock's page:
  // the main page calls the shell when it handles them, and its bridge then puts its own
  // deliverer back in place of this test's.
  await until(
    () =>
      switchToLabel(session.driver, '可拖动番茄钟').then(
        () => true,
        () => false,
      ),
    "the floating clock's page",
  );
  for (const [event, handler] of [
    ['vexil://window-minimize', 910000001],
    ['vexil://window-restore', 910000002],
  ]) {
    const answer = await session.driver.executeAsyncScript(listenScript, event, handler);
    assert.equal(answer.ok, true, JSON.stringify(answer));
  }
  mainId = await until(
    async () => {
      const found = await x11(session, 'xdotool', [
        'search',
        '--onlyvisible',
        '--name',
        '^青隼台 \\(KestrelPad\\)$',
      ]);
      return found.out.split('\n').filter(Boolean)[0];
    },
    'the main window on screen',
    20000,
  );
});

test('the setup hook attaches the watcher to the main window', async () => {
  await session.app.out.waitFor('Adding resize listener to main window');
});

test('minimising the main window reports it and the pages receive vexil://window-minimize', async () => {
  await x11(session, 'xdotool', ['windowminimize', mainId]);
  await session.app.out.waitFor('Main window minimized');
  await session.app.out.waitFor('Sent vexil://window-minimize event to main window');
  const events = await until(async () => {
    const seen = await watched(session.driver);
    return seen.length > 0 && seen;
  }, 'the minimise event in the page');
  assert.deepEqual(events, [{ event: 'vexil://window-minimize', payload: {} }]);
});

test('restoring it reports it and the pages receive vexil://window-restore once', async () => {
  await x11(session, 'wmctrl', ['-i', '-a', mainId]);
  await session.app.out.waitFor('Main window restored');
  await session.app.out.waitFor('Sent vexil://window-restore event to main window');
  await until(
    async () => (await watched(session.driver)).length >= 2,
    'the restore event in the page',
  );
  await sleep(300);
  assert.deepEqual(await watched(session.driver), [
    { event: 'vexil://window-minimize', payload: {} },
    { event: 'vexil://window-restore', payload: {} },
  ]);
  const count = (line) => session.app.out.lines.filter((l) => l === line).length;
  assert.equal(count('Main window minimized'), 1);
  assert.equal(count('Main window restored'), 1);
});

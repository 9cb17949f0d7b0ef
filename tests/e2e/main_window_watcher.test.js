import { test } from 'node:test';
import assert from 'node:assert/strict';
import { switchToLabel, useSession, x11 } from './harness.js';

// Registers a listener from the current page through the shell's page client and keeps what
// reaches it in window.__watched; resolves with the listen request's outcome.
const listenScript = `
  const [event, done] = arguments;
  window.__watched = window.__watched || [];
  const handler = window.vexilIpc.addHandler((e) =>
    window.__watched.push({ event: e.event, payload: e.payload }),
  );
  window.vexilIpc.invoke('plugin:event|listen', { event, handler }).then(
    () => done({ ok: true }),
    (error) => done({ ok: false, error }),
  );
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
  // A page that is still loading may not answer yet.
  await until(
    () =>
      switchToLabel(session.driver, 'main').then(
        () => true,
        () => false,
      ),
    'the main page',
  );
  for (const event of ['vexil://window-minimize', 'vexil://window-restore']) {
    const answer = await session.driver.executeAsyncScript(listenScript, event);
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

test('minimising the main window reports it and the page receives vexil://window-minimize', async () => {
  await x11(session, 'xdotool', ['windowminimize', mainId]);
  await session.app.out.waitFor('Main window minimized');
  await session.app.out.waitFor('Sent vexil://window-minimize event to main window');
  const events = await until(async () => {
    const seen = await watched(session.driver);
    return seen.length > 0 && seen;
  }, 'the minimise event in the page');
  assert.deepEqual(events, [{ event: 'vexil://window-minimize', payload: {} }]);
});

test('restoring it reports it and the page receives vexil://window-restore once', async () => {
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

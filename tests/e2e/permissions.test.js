// The permission set seen from the real pages: which windows may call plug-in commands.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startSession, switchToLabel, x11 } from './harness.js';

const FLOATING = '可拖动番茄钟';
const PURE = '纯倒计时';
const EVENT = 'e2e-permissions';
// Far above the handler numbers that the pages' own bridge hands out.
const FLOATING_HANDLER = 900001;
const PURE_HANDLER = 900002;

let session;
before(async () => {
  session = await startSession();
});
after(async () => {
  await session?.stop();
});

// Keeps every event that reaches the current page in window.__events.
const recordEvents = `
  if (!window.__events) {
    window.__events = [];
    const previous = window.vexilIpc.deliver;
    window.vexilIpc.deliver = (m) => {
      const msg = typeof m === 'string' ? JSON.parse(m) : m;
      if (msg.type === 'event') window.__events.push(msg);
      if (previous) previous(m);
    };
  }
`;

// Posts one invoke from the current page and hands back its answer message.
const invokeScript = `
  const [cmd, args, done] = arguments;
  const id = Math.floor(Math.random() * 1e9);
  const previous = window.vexilIpc.deliver;
  window.vexilIpc.deliver = (m) => {
    const msg = typeof m === 'string' ? JSON.parse(m) : m;
    if (msg.type === 'answer' && msg.id === id) { window.vexilIpc.deliver = previous; done(msg); }
    else if (previous) previous(m);
  };
  window.vexilIpc.post(JSON.stringify({ type: 'invoke', id, cmd, args }));
`;

// Waits in the page until it holds `count` recorded events, or for `ms`.
const eventsScript = `
  const [count, ms, done] = arguments;
  const end = Date.now() + ms;
  (function poll() {
    if (window.__events.length >= count || Date.now() > end) done(window.__events);
    else setTimeout(poll, 50);
  })();
`;

async function invokeIn(label, cmd, args) {
  await switchToLabel(session.driver, label);
  await session.driver.executeScript(recordEvents);
  return session.driver.executeAsyncScript(invokeScript, cmd, args);
}

async function eventsIn(label, count, ms) {
  await switchToLabel(session.driver, label);
  return session.driver.executeAsyncScript(eventsScript, count, ms);
}

test('the floating clock listens; the pure countdown is refused but its greet is answered', async () => {
  const listened = await invokeIn(FLOATING, 'plugin:event|listen', {
    event: EVENT,
    handler: FLOATING_HANDLER,
  });
  assert.equal(listened.ok, true, JSON.stringify(listened));
  assert.equal(listened.value, null);

  const refused = await invokeIn(PURE, 'plugin:event|listen', {
    event: EVENT,
    handler: PURE_HANDLER,
  });
  assert.deepEqual(
    { ok: refused.ok, error: refused.error },
    { ok: false, error: 'Command plugin:event|listen not allowed by ACL' },
  );
  const greeted = await invokeIn(PURE, 'greet', { name: '纯倒计时' });
  assert.equal(greeted.ok, true, JSON.stringify(greeted));
  assert.match(greeted.value, /纯倒计时/);

  const emitted = await invokeIn('main', 'plugin:event|emit', {
    event: EVENT,
    payload: { timeLeft: 1499 },
  });
  assert.equal(emitted.ok, true, JSON.stringify(emitted));

  const floating = await eventsIn(FLOATING, 1, 5000);
  assert.deepEqual(
    floating.filter((e) => e.event === EVENT),
    [{ type: 'event', listener: FLOATING_HANDLER, event: EVENT, payload: { timeLeft: 1499 } }],
  );
  const pure = await eventsIn(PURE, 1, 500);
  assert.deepEqual(
    pure.filter((e) => e.event === EVENT),
    [],
  );
});

async function floatingClockShown() {
  const found = await x11(session, 'xdotool', ['search', '--onlyvisible', '--name', '^番茄时钟$']);
  return found.out !== '';
}

async function waitUntil(check, ms = 5000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await check()) return true;
    await new Promise((r) => setTimeout(r, 100));
  }
  return check();
}

test('the floating clock shows and hides its own window through the bridge', async () => {
  assert.equal(await floatingClockShown(), false);
  const shown = await invokeIn(FLOATING, 'plugin:window|show', { label: FLOATING });
  assert.equal(shown.ok, true, JSON.stringify(shown));
  assert.equal(await waitUntil(floatingClockShown), true);

  const hidden = await invokeIn(FLOATING, 'plugin:window|hide', { label: FLOATING });
  assert.equal(hidden.ok, true, JSON.stringify(hidden));
  assert.equal(await waitUntil(async () => !(await floatingClockShown())), true);
});

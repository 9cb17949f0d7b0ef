// The permission set seen from the real pages: which windows may call plug-in commands.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { eventsIn, invokeIn, listenIn, useSession, x11 } from './harness.js';

const FLOATING = '可拖动番茄钟';
const PURE = '纯倒计时';
const EVENT = 'e2e-permissions';

const session = useSession();

test('the floating clock listens; the pure countdown is refused but its greet is answered', async () => {
  const listened = await listenIn(session, FLOATING, EVENT);
  assert.equal(listened.ok, true, JSON.stringify(listened));
  assert.equal(listened.value, null);

  const refused = await listenIn(session, PURE, EVENT);
  assert.deepEqual(
    { ok: refused.ok, error: refused.error },
    { ok: false, error: 'Command plugin:event|listen not allowed by ACL' },
  );
  const greeted = await invokeIn(session, PURE, 'greet', { name: '纯倒计时' });
  assert.equal(greeted.ok, true, JSON.stringify(greeted));
  assert.match(greeted.value, /纯倒计时/);

  const emitted = await invokeIn(session, 'main', 'plugin:event|emit', {
    event: EVENT,
    payload: { timeLeft: 1499 },
  });
  assert.equal(emitted.ok, true, JSON.stringify(emitted));

  const floating = await eventsIn(session, FLOATING, 1, 5000);
  assert.deepEqual(
    floating.filter((e) => e.event === EVENT),
    [{ event: EVENT, id: listened.handler, payload: { timeLeft: 1499 } }],
  );
  const pure = await eventsIn(session, PURE, 1, 500);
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
  const shown = await invokeIn(session, FLOATING, 'plugin:window|show', { label: FLOATING });
  assert.equal(shown.ok, true, JSON.stringify(shown));
  assert.equal(await waitUntil(floatingClockShown), true);

  const hidden = await invokeIn(session, FLOATING, 'plugin:window|hide', { label: FLOATING });
  assert.equal(hidden.ok, true, JSON.stringify(hidden));
  assert.equal(await waitUntil(async () => !(await floatingClockShown())), true);
});

test("a page's log record lands in the log file in the line format", async () => {
  const logged = await invokeIn(session, FLOATING, 'plugin:log|log', {
    level: 3,
    message: '番茄 e2e record',
    location: 'vexil://localhost/draggable-pomodoro.html:1:1',
  });
  assert.equal(logged.ok, true, JSON.stringify(logged));
  const refused = await invokeIn(session, PURE, 'plugin:log|log', { level: 3, message: 'nope' });
  assert.equal(refused.error, 'Command plugin:log|log not allowed by ACL');

  const file = path.join(session.home, 'data', 'com.kestrel-pad.app', 'logs', '青隼台.log');
  const lines = readFileSync(file, 'utf8').split('\n');
  const pattern =
    /^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[webview:vexil:\/\/localhost\/draggable-pomodoro\.html:1:1\]\[INFO\] 番茄 e2e record$/;
  assert.equal(lines.filter((l) => pattern.test(l)).length, 1, lines.join('\n'));
  assert.equal(
    lines.some((l) => l.includes('nope')),
    false,
  );
});

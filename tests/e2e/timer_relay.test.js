import { test } from 'node:test';
import assert from 'node:assert/strict';
import { switchToLabel, useSession, x11 } from './harness.js';

// From the current page: listen to `event` under `handler` through the bridge's message
// protocol, keeping each arrival with its time in window.__relay.events, then invoke `cmd` and
// note the time of the invoke in window.__relay.invokedAt. Resolves with the command's answer.
const listenAndInvokeScript = `
  const [event, handler, cmd, args, done] = arguments;
  const relay = (window.__relay = { events: [], invokedAt: null });
  const listenId = 700000000 + handler;
  const invokeId = listenId + 1;
  const previous = window.vexilIpc.deliver;
  window.vexilIpc.deliver = (m) => {
    const msg = typeof m === 'string' ? JSON.parse(m) : m;
    if (msg.type === 'event' && msg.listener === handler) {
      relay.events.push({ payload: msg.payload, at: performance.now() });
    } else if (msg.type === 'answer' && msg.id === listenId) {
      if (!msg.ok) return done(msg);
      relay.invokedAt = performance.now();
      window.vexilIpc.post(JSON.stringify({ type: 'invoke', id: invokeId, cmd, args }));
    } else if (msg.type === 'answer' && msg.id === invokeId) {
      done(msg);
    } else if (previous) previous(m);
  };
  window.vexilIpc.post(JSON.stringify({ type: 'invoke', id: listenId, cmd: 'plugin:event|listen', args: { event, handler } }));
`;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const session = useSession();

test(
  'open_draggable_pomodoro_window shows the floating clock and its page receives five update-task events',
  { timeout: 40000 },
  async () => {
    const { driver } = session;
    // A page that is still loading may not answer yet.
    for (let i = 0; ; i++) {
      try {
        await switchToLabel(driver, '可拖动番茄钟');
        break;
      } catch (err) {
        if (i === 50) throw err;
        await sleep(200);
      }
    }
    const args = { taskName: '端到端 任务', timeLeft: 1500, isRunning: false };
    const answer = await driver.executeAsyncScript(
      listenAndInvokeScript,
      'update-task',
      920000001,
      'open_draggable_pomodoro_window',
      args,
    );
    assert.deepEqual(answer.ok, true, JSON.stringify(answer));
    assert.equal(answer.value, null);

    let shown = '';
    for (let i = 0; i < 50 && !shown; i++) {
      shown = (await x11(session, 'xdotool', ['search', '--onlyvisible', '--name', '^番茄时钟$']))
        .out;
      if (!shown) await sleep(100);
    }
    assert.ok(shown, 'the window "番茄时钟" is on screen');
    await session.app.out.waitFor('Draggable pomodoro window already exists, showing it');

    await session.app.out.waitFor(
      'Sent update-task event to draggable pomodoro window attempt 5 with task_name: 端到端 任务, time_left: 1500, is_running: false',
    );
    await sleep(300);
    const relay = await driver.executeScript('return window.__relay');
    assert.equal(relay.events.length, 5);
    for (const e of relay.events)
      assert.deepEqual(e.payload, { isRunning: false, taskName: '端到端 任务', timeLeft: 1500 });
    const delays = relay.events.map((e) => e.at - relay.invokedAt);
    assert.ok(delays[0] >= 1150, `first event after ${delays[0]} ms`);
    assert.ok(delays[4] <= 2600, `last event after ${delays[4]} ms`);
    for (let i = 1; i < 5; i++) assert.ok(delays[i] > delays[i - 1], `events in order: ${delays}`);
    for (let n = 1; n <= 5; n++) {
      await session.app.out.waitFor(
        `Sent update-task event to draggable pomodoro window attempt ${n} with task_name: 端到端 任务, time_left: 1500, is_running: false`,
      );
    }
  },
);

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { switchToLabel, useSession, x11 } from './harness.js';

// From the current page: listen to `event` through the shell's page client, keeping each arrival
// with its time in window.__relay.events, then invoke `cmd` and note the time of the invoke in
// window.__relay.invokedAt. Resolves with the command's outcome ({ ok, value } or { ok, error }).
const listenAndInvokeScript = `
  const [event, cmd, args, done] = arguments;
  const relay = (window.__relay = { events: [], invokedAt: null });
  const ipc = window.vexilIpc;
  const handler = ipc.addHandler((e) => relay.events.push({ payload: e.payload, at: performance.now() }));
  const failed = (error) => done({ ok: false, error });
  ipc.invoke('plugin:event|listen', { event, handler }).then(() => {
    relay.invokedAt = performance.now();
    return ipc.invoke(cmd, args).then((value) => done({ ok: true, value }), failed);
  }, failed);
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

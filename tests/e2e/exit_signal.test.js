import { test } from 'node:test';
import assert from 'node:assert/strict';
import { exitBy, invokeIn, processTree, treeGoneBy, useSession } from './harness.js';

const session = useSession();

test('SIGTERM with a delayed sender pending ends the program with 143, and its WebKit processes, within 2 s', async () => {
  const { app } = session;
  // Its first update is 300 ms away when the signal comes.
  const opened = await invokeIn(session, 'main', 'open_simple_timer_window', {});
  assert.equal(opened.ok, true, JSON.stringify(opened));
  const tree = processTree(app.pid);
  assert.ok(tree.length >= 3, tree.join('\n'));

  const sent = Date.now();
  app.kill('SIGTERM');
  const deadline = sent + 2000;
  // An exit code, not death by a signal: the loop ended and the program tore itself down.
  assert.deepEqual(await exitBy(session, deadline), { code: 143, signal: null });
  const pids = tree.map((line) => Number(line.split(' ')[0]));
  assert.deepEqual(await treeGoneBy(pids, deadline), []);
});

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { exitBy, processTree, treeGoneBy, useSession } from './harness.js';

const session = useSession();

test('closing the last window ends the program with 0, and its WebKit processes, within 2 s', async () => {
  const { app, driver } = session;
  const handles = await driver.getAllWindowHandles();
  assert.equal(handles.length, 6);
  const tree = processTree(app.pid);
  assert.ok(
    tree.some((p) => p.includes('WebKitWebProces')) &&
      tree.some((p) => p.includes('WebKitNetworkPr')),
    tree.join('\n'),
  );

  for (const handle of handles.slice(0, -1)) {
    await driver.switchTo().window(handle);
    await driver.close();
  }
  assert.equal(app.exitCode, null, 'one window is left');

  await driver.switchTo().window(handles.at(-1));
  const closed = Date.now();
  // The automation session may end with its last window before it answers.
  await driver.close().catch(() => {});
  const deadline = closed + 2000;
  assert.deepEqual(await exitBy(session, deadline), { code: 0, signal: null });
  const pids = tree.map((line) => Number(line.split(' ')[0]));
  assert.deepEqual(await treeGoneBy(pids, deadline), []);
});

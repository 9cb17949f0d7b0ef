import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { invokeIn, switchToLabel, useSession, x11 } from './harness.js';

const session = useSession();

test('the first two lines of standard output are the start lines', async () => {
  await session.app.out.waitFor('Initializing plugins...');
  assert.deepEqual(session.app.out.lines.slice(0, 2), [
    'Starting Vexil app...',
    'Initializing plugins...',
  ]);
});

test('six web views exist and only the main window is visible', async () => {
  const handles = await session.driver.getAllWindowHandles();
  assert.equal(handles.length, 6);
  const labels = [];
  for (const handle of handles) {
    await session.driver.switchTo().window(handle);
    labels.push(await session.driver.executeScript('return window.vexilIpc.label'));
  }
  assert.deepEqual(
    labels.sort(),
    ['main', '番茄任务倒计时', '纯倒计时', '番茄计时', '自动计时', '可拖动番茄钟'].sort(),
  );
  const visible = await x11(session, 'xdotool', ['search', '--onlyvisible', '--name', '.']);
  const names = [];
  for (const id of visible.out.split('\n').filter(Boolean)) {
    names.push((await x11(session, 'xdotool', ['getwindowname', id])).out);
  }
  const ours = names.filter((n) =>
    [
      '青隼台 (KestrelPad)',
      '番茄任务倒计时',
      '纯倒计时',
      '番茄计时',
      '自动计时',
      '番茄时钟',
    ].includes(n),
  );
  assert.deepEqual(ours, ['青隼台 (KestrelPad)']);
});

test('a page invoke of greet is answered through the bridge', async () => {
  const answer = await invokeIn(session, '番茄计时', 'greet', { name: '番茄 Kestrel' });
  assert.equal(answer.ok, true);
  assert.match(answer.value, /番茄 Kestrel/);
});

test('an unknown command is rejected with "Command {} not found"', async () => {
  const answer = await invokeIn(session, 'main', 'no_such_command', {});
  assert.deepEqual(answer.ok, false);
  assert.equal(answer.error, 'Command no_such_command not found');
});

test("a hidden window's page keeps a one-second interval", { timeout: 40000 }, async () => {
  await switchToLabel(session.driver, '自动计时');
  await session.driver.executeScript(`
    window.__ticks = [];
    window.__start = performance.now();
    setInterval(() => window.__ticks.push(performance.now()), 1000);
  `);
  await new Promise((r) => setTimeout(r, 20500));
  const ticks = await session.driver.executeScript('return window.__ticks.length');
  assert.ok(Math.abs(ticks - 20) <= 1, `expected about 20 ticks in 20 s, saw ${ticks}`);
});

// WebKit's processes read some of their settings (JavaScriptCore's, the allocator's) from the
// environment they start with; the program puts them there only while those processes start.
test("WebKit's processes start with the program's settings for them", () => {
  const children = execFileSync('pgrep', ['-P', String(session.app.pid)], { encoding: 'utf8' })
    .split('\n')
    .filter(Boolean);
  const webkit = children.filter((pid) =>
    readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKit'),
  );
  assert.ok(
    webkit.length >= 2,
    `expected WebKit's web and network processes, saw ${webkit.length}`,
  );
  for (const pid of webkit) {
    const environment = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
    for (const setting of [
      'JSC_useJIT=false',
      'JSC_numberOfGCMarkers=1',
      'Malloc=1',
      'MALLOC_MMAP_THRESHOLD_=131072',
      'MALLOC_TRIM_THRESHOLD_=131072',
      'WEBKIT_DISABLE_DMABUF_RENDERER=1',
      'WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR=1',
    ]) {
      assert.ok(environment.includes(setting), `process ${pid}: ${setting}`);
    }
  }
});

// Pages are drawn without acceleration, so the program creates no GL context: under Xvfb that
// would be Mesa's software renderer with a thread per core.
test('the program starts no GL rendering threads', () => {
  const names = readdirSync(`/proc/${session.app.pid}/task`).map((tid) =>
    readFileSync(`/proc/${session.app.pid}/task/${tid}/comm`, 'utf8').trim(),
  );
  assert.deepEqual(
    names.filter((name) => name.startsWith('llvmpipe')),
    [],
  );
});

// The program's own process uses the C library's allocator too: WebKit's would have reserved
// its guard regions, tens of GiB of address space, while its libraries were loaded.
test("the program's own process runs without WebKit's allocator", () => {
  const status = readFileSync(`/proc/${session.app.pid}/status`, 'utf8');
  const kib = Number(/^VmSize:\s+(\d+) kB$/m.exec(status)[1]);
  assert.ok(kib < 32 * 1024 * 1024, `address space ${(kib / 1024 / 1024).toFixed(1)} GiB`);
});

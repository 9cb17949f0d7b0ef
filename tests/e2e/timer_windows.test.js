// The ring countdown, the pure countdown and the two text timers in the real program: opened
// by their commands, refused their listeners, and the ring's own buttons and drag.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import {
  buildDir,
  invokeIn,
  switchToLabel,
  useSession,
  visibleWindow,
  waitForPages,
  waitUntil,
  x11,
} from './harness.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shots = path.join(buildDir, 'screenshots');

const RING = '番茄任务倒计时';
// [opener, window label and title, page root, size, where the test puts the window]
const WINDOWS = [
  ['open_pomodoro_window', RING, '.circular-pomodoro', [280, 280], [100, 100]],
  ['open_pure_countdown_window', '纯倒计时', '.pure-countdown', [280, 280], [420, 100]],
  ['open_simple_timer_window', '番茄计时', '.simple-timer', [200, 80], [740, 100]],
  ['open_auto_timer_window', '自动计时', '.auto-timer', [180, 70], [740, 220]],
];

const session = useSession({ background: '#1e7f4f' }, async (session) => {
  await waitForPages(
    session,
    WINDOWS.map((w) => w[1]),
  );
  mkdirSync(shots, { recursive: true });
});

const visibleId = (title) => visibleWindow(session, title);

async function geometry(id) {
  const { out } = await x11(session, 'xdotool', ['getwindowgeometry', '--shell', id]);
  return Object.fromEntries(
    out
      .split('\n')
      .map((l) => l.split('='))
      .map(([k, v]) => [k, +v]),
  );
}

// The share of a window's pixels that are near white: the pages draw their time in white.
async function whiteShare(id, file) {
  await x11(session, 'import', ['-window', id, file]);
  const { out } = await x11(session, 'convert', [
    file,
    '-fx',
    'r>0.85&&g>0.85&&b>0.85',
    '-format',
    '%[fx:mean]',
    'info:',
  ]);
  return Number(out);
}

async function text(label, selector) {
  await switchToLabel(session.driver, label);
  return session.driver.findElement(By.css(selector)).getText();
}

async function click(label, selector) {
  await switchToLabel(session.driver, label);
  await session.driver.findElement(By.css(selector)).click();
}

// A real click of the pointer on the element's centre. A button that hides its own window
// would leave a WebDriver click waiting for events that the hidden window never handles.
async function pointerClick(label, selector) {
  await switchToLabel(session.driver, label);
  const rect = await session.driver.findElement(By.css(selector)).getRect();
  const g = await geometry(await visibleId(label));
  const x = Math.round(g.X + rect.x + rect.width / 2);
  const y = Math.round(g.Y + rect.y + rect.height / 2);
  await x11(session, 'xdotool', ['mousemove', '--sync', String(x), String(y)]);
  await x11(session, 'xdotool', ['click', '1']);
}

// Lines the pages wrote to the console, which WebKit passes to the program's output.
const consoleLines = (pattern) =>
  [...session.app.out.lines, ...session.app.err.lines].filter((l) => pattern.test(l));

test('each opener shows its window with its page drawn', { timeout: 60000 }, async () => {
  for (const [opener, label, root, [width, height], [x, y]] of WINDOWS) {
    const answer = await invokeIn(session, 'main', opener, {});
    assert.equal(answer.ok, true, `${opener}: ${JSON.stringify(answer)}`);
    const id = await waitUntil(() => visibleId(label), `${label} on screen`);
    // At its own size even though its page asks for none.
    const g = await geometry(id);
    assert.deepEqual([g.WIDTH, g.HEIGHT], [width, height], label);
    await x11(session, 'xdotool', ['windowmove', '--sync', id, String(x), String(y)]);
    assert.equal(await text(label, `${root} .timer-display`), '25:00');
    await sleep(300);
    const share = await whiteShare(id, path.join(shots, `${opener}.png`));
    assert.ok(share > 0.003, `${label}: ${share} of its pixels are white`);
  }
});

test('refused their listeners, the pages stay at 25:00 and alive', { timeout: 40000 }, async () => {
  await waitUntil(
    () => consoleLines(/CONSOLE ERROR Command plugin:event\|listen not allowed by ACL/).length >= 4,
    'four refused listens',
  );
  const named = await invokeIn(session, 'main', 'open_pomodoro_window_with_task', {
    taskName: '端到端',
  });
  assert.equal(named.ok, true, JSON.stringify(named));
  const sent = await invokeIn(session, 'main', 'send_time_update', {
    timeLeft: 600,
    isRunning: true,
  });
  assert.equal(sent.ok, true, JSON.stringify(sent));
  for (const line of [
    'Sent update-task event attempt 5 with autoStart=true',
    'Sent update-task event to pure countdown window attempt 5',
    'Sent update-task event to simple timer window attempt 5',
    'Sent update-task event to auto timer window attempt 5',
  ]) {
    await session.app.out.waitFor(line, 15000);
  }
  await sleep(1500);
  for (const [, label, root] of WINDOWS) {
    assert.equal(await text(label, `${root} .timer-display`), '25:00', label);
  }
  assert.equal(await text(RING, '.task-name'), '工作任务');
  assert.equal(await text(RING, '.controls button'), '开始');
});

test("the ring's start/pause counts down and stops", { timeout: 20000 }, async () => {
  await click(RING, '.controls button');
  assert.equal(await text(RING, '.controls button'), '暂停');
  await waitUntil(async () => (await text(RING, '.timer-display')) === '24:58', '24:58', 5000);
  await click(RING, '.controls button');
  assert.equal(await text(RING, '.controls button'), '开始');
  const paused = await text(RING, '.timer-display');
  await sleep(1500);
  assert.equal(await text(RING, '.timer-display'), paused);
});

test("the ring's pin unpins and pins its window", { timeout: 20000 }, async () => {
  const id = await visibleId(RING);
  const above = async () =>
    (await x11(session, 'xprop', ['-id', id, '_NET_WM_STATE'])).out.includes('_NET_WM_STATE_ABOVE');
  assert.equal(await above(), true);
  assert.equal(await text(RING, '.top-button'), '🔒');
  await click(RING, '.top-button');
  await waitUntil(async () => (await text(RING, '.top-button')) === '🔓', 'the open lock');
  await waitUntil(async () => !(await above()), 'the window unpinned');
  await click(RING, '.top-button');
  await waitUntil(async () => (await text(RING, '.top-button')) === '🔒', 'the closed lock');
  await waitUntil(above, 'the window pinned again');
});

test('a press on the ring body drags the ring with the pointer', { timeout: 20000 }, async () => {
  const id = await visibleId(RING);
  const before = await geometry(id);
  // A point of the disc that no row covers: the body itself.
  await switchToLabel(session.driver, RING);
  const point = await session.driver.executeScript(`
    const root = document.querySelector('.circular-pomodoro');
    for (let y = 120; y <= 160; y += 5)
      for (let x = 15; x <= 60; x += 5)
        if (document.elementFromPoint(x, y) === root) return [x, y];
    return null;
  `);
  assert.ok(point, 'the body shows between its rows');
  const [px, py] = [before.X + point[0], before.Y + point[1]];
  await x11(session, 'xdotool', ['mousemove', '--sync', String(px), String(py)]);
  await x11(session, 'xdotool', ['mousedown', '1']);
  await sleep(400);
  for (let step = 1; step <= 6; step++) {
    await x11(session, 'xdotool', ['mousemove', String(px + 25 * step), String(py + 20 * step)]);
    await sleep(60);
  }
  await sleep(200);
  await x11(session, 'xdotool', ['mouseup', '1']);
  const after = await waitUntil(async () => {
    const g = await geometry(id);
    return g.X !== before.X ? g : null;
  }, 'the ring to move');
  assert.ok(Math.abs(after.X - before.X - 150) <= 3, `moved from ${before.X} to ${after.X}`);
  assert.ok(Math.abs(after.Y - before.Y - 120) <= 3, `moved from ${before.Y} to ${after.Y}`);
});

test('the ring shrinks to a strip and comes back at its restored size', async () => {
  const id = await visibleId(RING);
  const strip = await invokeIn(session, 'main', 'minimize_pomodoro_window', {});
  assert.equal(strip.ok, true, JSON.stringify(strip));
  // The screen is 1280 wide: the strip stands at its top centre.
  await waitUntil(async () => {
    const g = await geometry(id);
    return g.WIDTH === 220 && g.HEIGHT === 50 && g.X === 530 && g.Y === 0;
  }, 'the 220 x 50 strip at 530, 0');
  const restored = await invokeIn(session, 'main', 'restore_pomodoro_window', {});
  assert.equal(restored.ok, true, JSON.stringify(restored));
  await waitUntil(async () => {
    const g = await geometry(id);
    return g.WIDTH === 280 && g.HEIGHT === 320 && g.X === 500 && g.Y === 352;
  }, 'the 280 x 320 ring centred');
});

test("the ring's close button hides the ring", { timeout: 20000 }, async () => {
  await pointerClick(RING, '.controls button:nth-child(2)');
  await waitUntil(async () => !(await visibleId(RING)), 'the ring hidden');
  await session.app.out.waitFor('Draggable pomodoro window hidden');
  assert.ok(await visibleId('纯倒计时'), 'the pure countdown stays');
});

test('a click on a text timer hides that text timer only', { timeout: 20000 }, async () => {
  const id = await visibleId('番茄计时');
  const g = await geometry(id);
  await x11(session, 'xdotool', [
    'mousemove',
    '--sync',
    String(g.X + g.WIDTH - 8),
    String(g.Y + g.HEIGHT - 8),
  ]);
  await x11(session, 'xdotool', ['click', '1']);
  await waitUntil(async () => !(await visibleId('番茄计时')), 'the plain text timer hidden');
  assert.ok(await visibleId('自动计时'), 'the automatic timer stays');
});

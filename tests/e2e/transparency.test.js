// Transparent timer windows over a coloured desktop: the desktop shows around the ring's disc
// and behind a text timer while a compositing manager runs, and an opaque dark grey stands
// there while none does, following the compositor as it starts and stops.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import {
  buildDir,
  invokeIn,
  screenPixel,
  startCompositor,
  useSession,
  visibleWindow,
  waitForPages,
  waitUntil,
  x11,
} from './harness.js';

const DESKTOP = [0x1e, 0x7f, 0x4f];
const FALLBACK = [48, 48, 48];
const shots = path.join(buildDir, 'screenshots');

const session = useSession({ background: '#1e7f4f' }, async (session) => {
  await waitForPages(session, ['番茄任务倒计时', '番茄计时']);
  mkdirSync(shots, { recursive: true });
});

const visibleId = (title) => visibleWindow(session, title);

const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 2);

// The corner of the ring's square, outside its disc, and the corner of the plain text timer,
// beside its text.
const RING_CORNER = [103, 103];
const RING_DISC = [240, 320];
const TEXT_CORNER = [703, 43];

async function waitForColour(point, colour, what) {
  let last;
  await waitUntil(async () => near((last = await screenPixel(session, ...point)), colour), what);
  return last;
}

async function screenshot(name) {
  const file = path.join(shots, `${name}.png`);
  await x11(session, 'import', ['-window', 'root', '-crop', '960x420+0+0', file]);
}

test(
  'the desktop shows through with a compositor, dark grey without, and the windows follow',
  { timeout: 60000 },
  async () => {
    // Out of the way of the points looked at.
    const main = await waitUntil(() => visibleId('青隼台 \\(KestrelPad\\)'), 'the main window');
    await x11(session, 'xdotool', ['windowmove', '--sync', main, '300', '500']);
    for (const point of [RING_CORNER, TEXT_CORNER]) {
      assert.deepEqual(await screenPixel(session, ...point), DESKTOP);
    }

    for (const opener of ['open_pomodoro_window', 'open_simple_timer_window']) {
      const answer = await invokeIn(session, 'main', opener, {});
      assert.equal(answer.ok, true, `${opener}: ${JSON.stringify(answer)}`);
    }
    const text = await waitUntil(() => visibleId('番茄计时'), 'the plain text timer');
    await x11(session, 'xdotool', ['windowmove', '--sync', text, '700', '40']);
    await waitUntil(() => visibleId('番茄任务倒计时'), 'the ring');

    // No compositor: an alpha channel that nobody blends would show black.
    await waitForColour(RING_CORNER, FALLBACK, 'the dark grey beside the disc');
    await waitForColour(TEXT_CORNER, FALLBACK, 'the dark grey behind the text');
    await screenshot('transparency-without-compositor');

    const stopCompositor = await startCompositor(session);
    await waitForColour(RING_CORNER, DESKTOP, 'the desktop beside the disc');
    await waitForColour(TEXT_CORNER, DESKTOP, 'the desktop behind the text');
    const disc = await screenPixel(session, ...RING_DISC);
    assert.ok(!near(disc, DESKTOP), `the disc is drawn: ${disc}`);
    await screenshot('transparency-with-compositor');

    await stopCompositor();
    await waitForColour(RING_CORNER, FALLBACK, 'the dark grey again once the compositor stops');
    await waitForColour(TEXT_CORNER, FALLBACK, 'the dark grey again behind the text');
  },
);

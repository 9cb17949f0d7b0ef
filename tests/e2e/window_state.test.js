import { test } from 'node:test';
import assert from 'node:assert/strict';
import { invokeIn, useSession, waitForPages, x11 } from './harness.js';

// The main page and the floating clock's page are the ones allowed to read their window.
const session = useSession({}, (session) => waitForPages(session, ['main', '可拖动番茄钟']));

async function read(label, cmd) {
  const answer = await invokeIn(session, label, `plugin:window|${cmd}`, {});
  assert.equal(answer.ok, true, `${label} ${cmd}: ${JSON.stringify(answer)}`);
  return answer.value;
}

const cases = [
  {
    label: 'main',
    title: '青隼台 (KestrelPad)',
    visible: true,
    size: { width: 800, height: 600 },
  },
  {
    label: '可拖动番茄钟',
    title: '番茄时钟',
    visible: false,
    size: { width: 150, height: 150 },
  },
];

for (const c of cases) {
  test(`window ${c.label} reads its own title, visibility, size and scale`, async () => {
    assert.equal(await read(c.label, 'title'), c.title);
    assert.equal(await read(c.label, 'is_visible'), c.visible);
    // The virtual display has a scale of 1, so device pixels are the table's logical sizes.
    assert.equal(await read(c.label, 'scale_factor'), 1);
    assert.deepEqual(await read(c.label, 'inner_size'), c.size);
  });
}

test("the main window's outer frame encloses its client area", async () => {
  const inner = await read('main', 'inner_position');
  const outer = await read('main', 'outer_position');
  const innerSize = await read('main', 'inner_size');
  const outerSize = await read('main', 'outer_size');
  assert.ok(outer.x <= inner.x && outer.y <= inner.y, JSON.stringify({ inner, outer }));
  assert.ok(
    outer.x + outerSize.width >= inner.x + innerSize.width &&
      outer.y + outerSize.height >= inner.y + innerSize.height,
    JSON.stringify({ inner, outer, innerSize, outerSize }),
  );
});

test('the main window carries the program class and the default icon', async () => {
  const found = await x11(session, 'xdotool', [
    'search',
    '--onlyvisible',
    '--name',
    '^青隼台 \\(KestrelPad\\)$',
  ]);
  const id = found.out.split('\n')[0];
  assert.ok(id, 'the main window is on the display');
  const cls = await x11(session, 'xprop', ['-id', id, 'WM_CLASS']);
  assert.equal(cls.out, 'WM_CLASS(STRING) = "kestrelpad", "kestrelpad"');
  const icon = await x11(session, 'xprop', ['-id', id, '_NET_WM_ICON']);
  assert.match(icon.out, /Icon \(16 x 16\)/);
});

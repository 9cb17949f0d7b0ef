// The ring countdown, the pure countdown and the two text timers in Chromium with the fake
// shell: what they show after the timer events, what they send, and how they look.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { deliverEvent, skipReason, useBrowser } from './harness.js';

const RING = ['/pomodoro.html', '番茄任务倒计时'];
const PURE = ['/pure-countdown.html', '纯倒计时'];
const SIMPLE = ['/simple-timer.html', '番茄计时'];
const AUTO = ['/auto-timer.html', '自动计时'];
const C = 2 * Math.PI * 65;
const REFUSED = 'Command plugin:event|listen not allowed by ACL';

const calls = (page, cmd) =>
  page.evaluate(
    (name) =>
      window.__shellCalls.filter((c) => c.cmd === name).map((c) => ({ cmd: c.cmd, args: c.args })),
    cmd,
  );

async function deliverAll(page, events) {
  for (const [event, payload] of events) await deliverEvent(page, event, payload);
}

// The arc's offset as the page sets it; the computed value would be mid-transition.
const arcOffset = (page) =>
  page.$eval('.timer-circle circle:nth-child(2)', (c) => parseFloat(c.style.strokeDashoffset));

describe('ring countdown page', { skip: skipReason }, () => {
  const browser = useBrowser();

  const shown = (page) =>
    page.evaluate(() => {
      const button = document.querySelector('.controls button');
      return {
        time: document.querySelector('.timer-display').textContent,
        name: document.querySelector('.task-name').textContent,
        button: button.textContent.trim(),
        running: button.classList.contains('running'),
      };
    });

  // [case, events, shown right after them, share of the circle the arc covers]
  const cases = [
    ['at first', [], { time: '25:00', name: '工作任务', button: '开始', running: false }, 0],
    [
      'a stopped time update',
      [['update-time', { isRunning: false, timeLeft: 750 }]],
      { time: '12:30', name: '工作任务', button: '开始', running: false },
      0.5,
    ],
    [
      "the floating clock's state variant restarts the ring and runs it",
      [['update-task', { isRunning: false, taskName: '读书', timeLeft: 600 }]],
      { time: '25:00', name: '读书', button: '暂停', running: true },
      0,
    ],
    [
      'a start, then a stop at 20:00',
      [
        ['update-task', { autoStart: true }],
        ['update-time', { isRunning: false, timeLeft: 1200 }],
      ],
      { time: '20:00', name: '工作任务', button: '开始', running: false },
      0.2,
    ],
  ];
  for (const [name, events, expected, arc] of cases) {
    it(`shows ${name}`, async () => {
      const { page } = await browser.openTimerPage(...RING);
      await deliverAll(page, events);
      assert.deepEqual(await shown(page), expected);
      assert.ok(Math.abs((await arcOffset(page)) - C * (1 - arc)) < 1e-3);
    });
  }

  it('counts down after a start and at 0 returns to 25:00 with its notice', async () => {
    const { page, alerts } = await browser.openTimerPage(...RING);
    await deliverEvent(page, 'update-task', { autoStart: true, taskName: '写周报' });
    await page.waitForFunction(
      () => document.querySelector('.timer-display').textContent === '24:59',
    );
    await deliverEvent(page, 'update-time', { timeLeft: 0 });
    await page.waitForFunction(
      () => document.querySelector('.controls button').textContent.trim() === '开始',
    );
    assert.equal(await page.textContent('.timer-display'), '25:00');
    assert.deepEqual(alerts, ['任务"写周报"的番茄时间完成！']);
  });

  it('starts a drag from the body only, never from its rows', async () => {
    const { page } = await browser.openTimerPage(...RING);
    const press = async ({ x, y }) => {
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.up();
    };
    const centre = async (selector) => {
      const box = await page.locator(selector).first().boundingBox();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    };
    for (const selector of ['.timer-display', '.task-name', '.timer-circle', '.controls']) {
      await press(await centre(selector));
    }
    assert.deepEqual(await calls(page, 'start_dragging'), []);
    const body = await page.evaluate(() => {
      const root = document.querySelector('.circular-pomodoro');
      for (let y = 120; y <= 160; y += 5)
        for (let x = 15; x <= 60; x += 5)
          if (document.elementFromPoint(x, y) === root) return { x, y };
      return null;
    });
    assert.ok(body, 'some of the body shows between the rows');
    await press(body);
    assert.deepEqual(await calls(page, 'start_dragging'), [{ cmd: 'start_dragging', args: {} }]);
  });

  // [case, shell's answer to set_always_on_top, icon after a click]
  const pins = [
    ['answered', { value: null }, '🔓'],
    ['failing', { error: 'no window' }, '🔒'],
  ];
  for (const [name, answer, icon] of pins) {
    it(`pin ${name}: shows ${icon}`, async () => {
      const { page, console } = await browser.openTimerPage(...RING, {
        shell: { set_always_on_top: answer },
      });
      // The pin lies on the disc, where a click reaches it.
      const box = await page.locator('.top-button').boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await page.waitForFunction(() =>
        window.__shellCalls.some((c) => c.cmd === 'set_always_on_top'),
      );
      await page.waitForTimeout(50);
      assert.equal((await page.textContent('.top-button')).trim(), icon);
      assert.equal(
        await page.$eval('.top-button', (b) => b.classList.contains('active')),
        icon === '🔒',
      );
      assert.deepEqual(await calls(page, 'set_always_on_top'), [
        { cmd: 'set_always_on_top', args: { alwaysOnTop: false } },
      ]);
      assert.equal(
        console.includes('Failed to toggle always on top: no window'),
        'error' in answer,
      );
    });
  }

  it('start/pause counts on its own and close asks the shell', async () => {
    const { page } = await browser.openTimerPage(...RING);
    await page.click('.controls button:first-child');
    await page.waitForFunction(
      () => document.querySelector('.timer-display').textContent === '24:59',
    );
    await page.click('.controls button:first-child');
    assert.equal((await page.textContent('.controls button')).trim(), '开始');
    await page.click('.controls button:nth-child(2)');
    await page.waitForFunction(() => window.__shellCalls.some((c) => c.cmd === 'close_window'));
    const sent = await page.evaluate(() => window.__shellCalls.map((c) => c.cmd));
    assert.deepEqual(
      sent.filter((c) => c && !c.startsWith('plugin:')),
      ['close_window'],
    );
  });

  it('draws a disc on a clear page, its ring turned to start at the top', async () => {
    const { page } = await browser.openTimerPage(...RING);
    const styles = await page.evaluate(() => {
      const style = (s) => getComputedStyle(document.querySelector(s));
      return {
        body: style('body').backgroundColor,
        disc: style('.circular-pomodoro').borderRadius,
        ring: style('.timer-circle').transform,
        arc: style('.timer-circle circle:nth-child(2)').stroke,
      };
    });
    assert.deepEqual(styles, {
      body: 'rgba(0, 0, 0, 0)',
      disc: '50%',
      ring: 'matrix(0, -1, 1, 0, 0, 0)',
      arc: 'rgb(255, 255, 255)',
    });
  });
});

describe('pure countdown page', { skip: skipReason }, () => {
  const browser = useBrowser();

  it('shows a stopped time with its arc, and counts from 25:00 after a start', async () => {
    const { page } = await browser.openTimerPage(...PURE);
    await deliverEvent(page, 'update-time', { isRunning: false, timeLeft: 1200 });
    assert.equal(await page.textContent('.timer-display'), '20:00');
    assert.ok(Math.abs((await arcOffset(page)) - C * 0.8) < 1e-3);
    // Its circles keep their own colours.
    assert.equal(
      await page.$eval('.timer-circle circle:nth-child(2)', (c) => getComputedStyle(c).stroke),
      'rgb(255, 107, 107)',
    );
    await deliverEvent(page, 'update-task', { autoStart: true });
    assert.equal(await page.textContent('.timer-display'), '25:00');
    await page.waitForFunction(
      () => document.querySelector('.timer-display').textContent === '24:59',
    );
    assert.deepEqual(
      (await calls(page, 'plugin:event|listen')).map((c) => c.args.event),
      ['update-time', 'update-task'],
    );
  });
});

describe('text timer pages', { skip: skipReason }, () => {
  const browser = useBrowser();

  // [page, root class, text size]
  const pages = [
    [SIMPLE, 'simple-timer', '48px', { width: 200, height: 80 }],
    [AUTO, 'auto-timer', '40px', { width: 180, height: 70 }],
  ];
  for (const [[path, label], root, size, viewport] of pages) {
    it(`${label}: shows what update-time carries, never counts, closes on a click`, async () => {
      const { page } = await browser.openTimerPage(path, label, { viewport });
      assert.equal(
        await page.$eval(`.${root} .timer-display`, (d) => getComputedStyle(d).fontSize),
        size,
      );
      assert.equal(await page.$eval(`.${root}`, (r) => getComputedStyle(r).userSelect), 'none');

      // Events in order, each with the text it leaves.
      const steps = [
        ['update-time', { isRunning: true, timeLeft: 1499 }, '24:59'],
        ['update-task', { autoStart: true }, '25:00'],
        ['update-time', { isRunning: false, timeLeft: 61 }, '01:01'],
        ['update-time', { isRunning: true }, '01:01'],
      ];
      for (const [event, payload, text] of steps) {
        await deliverEvent(page, event, payload);
        assert.equal(await page.textContent('.timer-display'), text, JSON.stringify(payload));
      }
      await page.waitForTimeout(1200);
      assert.equal(await page.textContent('.timer-display'), '01:01');

      // On the text and beside it.
      await page.click('.timer-display');
      await page.mouse.click(4, 4);
      await page.waitForFunction(
        () => window.__shellCalls.filter((c) => c.cmd === 'close_window').length === 2,
      );
      assert.deepEqual(
        (await calls(page, 'plugin:event|listen')).map((c) => c.args.event),
        ['update-time', 'update-task'],
      );
    });
  }
});

describe('timer pages refused their listeners', { skip: skipReason }, () => {
  const browser = useBrowser();

  // [page, the one listen asked for]
  const pages = [
    [RING, 'update-task'],
    [PURE, 'update-time'],
    [SIMPLE, 'update-time'],
    [AUTO, 'update-time'],
  ];
  for (const [[path, label], first] of pages) {
    it(`${label}: asks once, then stays at 25:00`, async () => {
      const { page, console } = await browser.openTimerPage(path, label, {
        shell: { 'plugin:event|listen': { error: REFUSED } },
      });
      await page.waitForTimeout(1200);
      assert.equal(await page.textContent('.timer-display'), '25:00');
      assert.deepEqual(
        (await calls(page, 'plugin:event|listen')).map((c) => c.args.event),
        [first],
      );
      assert.ok(
        console.some((line) => line.includes(REFUSED)),
        console.join('\n'),
      );
    });
  }
});

describe('floating clock page', { skip: skipReason }, () => {
  const browser = useBrowser();

  it('moves a long name through its box from the right, a whole step at a time', async () => {
    const { page } = await browser.openTimerPage('/draggable-pomodoro.html', '可拖动番茄钟', {
      viewport: { width: 150, height: 150 },
    });
    await deliverEvent(page, 'update-task', {
      taskName: '整理第四季度的项目周报和会议纪要',
      timeLeft: 1500,
      isRunning: true,
    });
    const place = () =>
      page.$eval('.task-name', (el) => ({
        x: new DOMMatrix(getComputedStyle(el).transform).m41,
        width: el.offsetWidth,
      }));
    const first = await place();
    assert.equal(first.width, 130);
    assert.ok(first.x > 120, `starts a box width to the right, at ${first.x}`);
    await new Promise((r) => setTimeout(r, 500));
    const later = await place();
    // About 32 px a second; a transition would leave it between two steps.
    assert.ok(later.x < first.x - 8 && later.x > first.x - 30, `${first.x} → ${later.x}`);
    assert.equal(later.x % 2, 0);

    // A short name comes back to its place (through the sheet's own transition) and stays.
    await deliverEvent(page, 'update-task', { taskName: '写周报' });
    await page.waitForFunction(
      () => getComputedStyle(document.querySelector('.task-name')).transform === 'none',
    );
  });
});

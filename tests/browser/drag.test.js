// Reordering and moving tasks by their drag handle with real mouse moves.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { skipReason, storedForm, storedTasks, taskRecord, useBrowser } from './harness.js';

describe('task dragging', { skip: skipReason }, () => {
  const browser = useBrowser();

  const storage = {
    quadrantTasks: storedForm({
      urgentImportant: [taskRecord(1, 'A'), taskRecord(2, 'B'), taskRecord(3, 'C')],
      notUrgentImportant: [taskRecord(4, 'D')],
    }),
  };

  const center = async (page, selector) => {
    const box = await page.locator(selector).boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  };
  const item = (key, text) =>
    `.quadrant[data-quadrant="${key}"] .task-item:has(.task-text:text-is("${text}"))`;

  // Presses the handle of `text`, moves in steps to `target` and releases there.
  async function drag(page, key, text, target, { whileDragging } = {}) {
    const from = await center(page, `${item(key, text)} .task-drag-handle`);
    const to = typeof target === 'string' ? await center(page, target) : target;
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 8 });
    if (whileDragging) await whileDragging();
    await page.mouse.up();
  }

  const order = async (page) => {
    const { tasks } = await storedTasks(page);
    return Object.fromEntries(
      Object.entries(tasks).map(([k, list]) => [k, list.map((t) => t.text).join('')]),
    );
  };

  const cases = [
    ['onto the next task: unchanged', 'A', item('urgentImportant', 'B'), 'ABC', 'D'],
    ['onto the task two below: one place down', 'A', item('urgentImportant', 'C'), 'BAC', 'D'],
    [
      'onto the quadrant header: last',
      'A',
      '.quadrant[data-quadrant="urgentImportant"] h3',
      'BCA',
      'D',
    ],
    [
      'onto a task of another quadrant: just before it',
      'B',
      item('notUrgentImportant', 'D'),
      'AC',
      'BD',
    ],
    [
      'onto the free space of another list: appended',
      'B',
      '.quadrant[data-quadrant="notUrgentImportant"] .task-list',
      'AC',
      'DB',
    ],
    ['onto the menu button: nothing moves', 'A', '.floating-menu-btn', 'ABC', 'D'],
  ];
  for (const [name, text, target, first, second] of cases) {
    it(`drops ${name}`, async () => {
      const { page } = await browser.openMainPage({ storage });
      if (target.endsWith('.task-list')) {
        // Below the last task of the list.
        const box = await page.locator(target).boundingBox();
        await drag(page, 'urgentImportant', text, {
          x: box.x + box.width / 2,
          y: box.y + box.height - 10,
        });
      } else {
        await drag(page, 'urgentImportant', text, target);
      }
      const now = await order(page);
      assert.equal(now.urgentImportant, first);
      assert.equal(now.notUrgentImportant, second);
    });
  }

  it('lets the item follow the pointer and puts it back in its list on release', async () => {
    const { page } = await browser.openMainPage({ storage });
    const dragged = page.locator(item('urgentImportant', 'A'));
    const styleOf = () =>
      dragged.evaluate((el) => ({
        className: el.className,
        position: el.style.position,
        left: parseFloat(el.style.left),
        top: parseFloat(el.style.top),
        zIndex: el.style.zIndex,
        opacity: el.style.opacity,
        pointerEvents: el.style.pointerEvents,
      }));
    const to = await center(page, item('urgentImportant', 'C'));
    await drag(page, 'urgentImportant', 'A', to, {
      whileDragging: async () => {
        const first = await styleOf();
        assert.deepEqual(
          { ...first, left: 0, top: 0 },
          {
            className: 'task-item dragging',
            position: 'fixed',
            left: 0,
            top: 0,
            zIndex: '1000',
            opacity: '0.8',
            pointerEvents: 'none',
          },
        );
        // The grab offset holds: the item moves exactly as far as the pointer.
        await page.mouse.move(to.x + 40, to.y + 15);
        const second = await styleOf();
        assert.ok(Math.abs(second.left - first.left - 40) < 0.01);
        assert.ok(Math.abs(second.top - first.top - 15) < 0.01);
        await page.mouse.move(to.x, to.y);
      },
    });
    assert.deepEqual(await dragged.evaluate((el) => [el.className, el.getAttribute('style')]), [
      'task-item',
      '',
    ]);
    assert.equal((await order(page)).urgentImportant, 'BAC');
  });

  it('saves unchanged lists again after a press and release without a move', async () => {
    const { page } = await browser.openMainPage({ storage });
    await page.evaluate(() => localStorage.removeItem('quadrantTasks'));
    const handle = await center(page, `${item('urgentImportant', 'B')} .task-drag-handle`);
    await page.mouse.move(handle.x, handle.y);
    await page.mouse.down();
    await page.mouse.up();
    assert.equal((await order(page)).urgentImportant, 'ABC');
  });
});

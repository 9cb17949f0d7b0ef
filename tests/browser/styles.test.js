// The main page's style rules that carry behaviour, read back as Chromium computes them: which
// controls show, which stay away from the pointer, how the fixed layers stack and how narrow
// windows rearrange the page.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { deliverEvent, skipReason, storedForm, taskRecord, useBrowser } from './harness.js';

const UPDATE = {
  rid: 3,
  currentVersion: '1.0.0',
  version: '1.2.0',
  date: null,
  body: 'Faster',
  rawJson: { version: '1.2.0', notes: 'Faster' },
};
const shell = {
  'plugin:app|version': { value: '1.0.0' },
  'plugin:autostart|is_enabled': { value: false },
  'plugin:updater|check': { value: UPDATE },
};
const storage = {
  quadrantTasks: storedForm({
    urgentImportant: [taskRecord(1, 'A', { description: 'notes' }), taskRecord(2, 'B')],
  }),
};
const item = (text) => `.task-item:has(.task-text:text-is("${text}"))`;
const BLUE = 'rgb(74, 144, 226)';

async function showBanner(page) {
  await page.click('.floating-menu-btn');
  await page.click('.floating-menu-dropdown .menu-item:first-child');
  await page.waitForSelector('.update-notification');
  await page.evaluate(() =>
    Promise.all(
      document
        .querySelector('.update-notification')
        .getAnimations()
        .map((a) => a.finished),
    ),
  );
}

// Each state: the window's size and the steps that bring the page into it.
const STATES = {
  'pointer away': {
    async enter(page) {
      await page.mouse.move(600, 790);
    },
  },
  'pointer over a stopped task': {
    async enter(page) {
      await page.hover(item('A'));
    },
  },
  'B running, pointer over it': {
    async enter(page) {
      await page.hover(item('B'));
      await page.click(`${item('B')} .timer-btn`);
    },
  },
  'every fixed layer shown': {
    async enter(page) {
      await showBanner(page);
      await page.click('.quadrant[data-quadrant="urgentImportant"] .add-task-btn');
      // The overlay now lies over the menu button: a click of the script's own reaches it.
      await page.$eval('.floating-menu-btn', (button) => button.click());
      await page.waitForSelector('.floating-menu-dropdown');
      await deliverEvent(page, 'vexil://window-minimize', {});
      await page.waitForSelector('.mini-window');
    },
  },
  'edit dialog open': {
    async enter(page) {
      await page.dblclick(item('A'));
    },
  },
  'narrow (768 px), add dialog open': {
    viewport: { width: 768, height: 700 },
    async enter(page) {
      await page.click('.quadrant[data-quadrant="urgentImportant"] .add-task-btn');
    },
  },
  'wide (769 px), add dialog open': {
    viewport: { width: 769, height: 700 },
    async enter(page) {
      await page.click('.quadrant[data-quadrant="urgentImportant"] .add-task-btn');
    },
  },
};

// [state, selector, property, value]: a RegExp value must match, any other must equal.
const ROWS = [
  ['pointer away', `${item('A')} .task-actions`, 'opacity', '0'],
  ['pointer over a stopped task', `${item('A')} .task-actions`, 'opacity', '1'],
  ['pointer over a stopped task', `${item('A')} .delete-btn`, 'display', 'flex'],
  ['pointer over a stopped task', `${item('B')} .task-actions`, 'opacity', '0'],
  // The running task shows its ⏸ without the pointer, and never its ×: not even under it.
  ['B running, pointer over it', `${item('B')} .task-actions`, 'opacity', '1'],
  ['B running, pointer over it', `${item('B')} .delete-btn`, 'display', 'none'],
  ['B running, pointer over it', `${item('A')} .timer-btn`, 'cursor', 'not-allowed'],
  // Bottom to top.
  ['every fixed layer shown', '.pomodoro-clock', 'zIndex', '999'],
  ['every fixed layer shown', '.floating-menu', 'zIndex', '1000'],
  ['every fixed layer shown', '.update-notification', 'zIndex', '1100'],
  ['every fixed layer shown', '.modal-overlay', 'zIndex', '2000'],
  ['every fixed layer shown', '.mini-window', 'zIndex', '3000'],
  // Saving an edit is the dialog's confirm, drawn like the add dialog's.
  ['edit dialog open', '.save-btn', 'backgroundColor', BLUE],
  ['edit dialog open', '.save-btn', 'color', 'rgb(255, 255, 255)'],
  ['narrow (768 px), add dialog open', '.quadrant-grid', 'gridTemplateColumns', /^\S+$/],
  ['narrow (768 px), add dialog open', '.modal-actions', 'flexDirection', 'column'],
  ['wide (769 px), add dialog open', '.quadrant-grid', 'gridTemplateColumns', /^\S+ \S+$/],
  ['wide (769 px), add dialog open', '.modal-actions', 'flexDirection', 'row'],
  ['wide (769 px), add dialog open', '.add-btn', 'backgroundColor', BLUE],
];

// The topmost element where layers overlap, as the pointer would reach it: [state, point, closest
// selector of the element hit]. A point is [x, y] or a selector: 4 px above the middle of that
// element's bottom edge, clear of the 40 px strip along the top.
const HITS = [
  ['every fixed layer shown', [400, 20], '.mini-window'],
  ['every fixed layer shown', '.update-notification', '.modal-overlay'],
  ['every fixed layer shown', '.floating-menu-btn', '.modal-overlay'],
  ['every fixed layer shown', '.pomodoro-clock', '.modal-overlay'],
];

describe('main page styles', { skip: skipReason }, () => {
  const browser = useBrowser();

  for (const [state, { viewport, enter }] of Object.entries(STATES)) {
    it(`draws the page as it should: ${state}`, async () => {
      const { page } = await browser.openMainPage({ storage, shell, viewport });
      await enter(page);
      // Transitions run to their end before anything is read.
      await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
      for (const [, selector, property, value] of ROWS.filter((r) => r[0] === state)) {
        const actual = await page.$eval(selector, (el, p) => getComputedStyle(el)[p], property);
        const what = `${selector} ${property}: ${actual}`;
        if (value instanceof RegExp) assert.match(actual, value, what);
        else assert.equal(actual, value, what);
      }
      for (const [, point, expected] of HITS.filter((h) => h[0] === state)) {
        const hit = await page.evaluate(
          ({ point, expected }) => {
            let [x, y] = Array.isArray(point) ? point : [];
            if (!Array.isArray(point)) {
              const box = document.querySelector(point).getBoundingClientRect();
              [x, y] = [box.left + box.width / 2, box.bottom - 4];
            }
            return document.elementFromPoint(x, y)?.closest(expected) ? expected : null;
          },
          { point, expected },
        );
        assert.equal(hit, expected, `on top at ${point}`);
      }
    });
  }
});

describe('a dialog taller than the window', { skip: skipReason }, () => {
  const browser = useBrowser();

  it('scrolls, its heading and its buttons both within reach', async () => {
    const { page } = await browser.openMainPage({
      storage,
      shell,
      viewport: { width: 800, height: 420 },
    });
    await page.dblclick(item('A'));
    const top = await page.$eval('.modal-content', (box) => box.getBoundingClientRect().top);
    assert.ok(top >= 0, `the box starts ${-top} px above the window`);
    await page.$eval('.modal-overlay', (overlay) => overlay.scrollTo(0, overlay.scrollHeight));
    const save = await page.$eval('.save-btn', (button) => {
      const box = button.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return hit === button;
    });
    assert.ok(save, 'the save button is reachable');
  });
});

#!/usr/bin/env node
// Screenshots of every window of the program, for the user's guide and for looking the windows
// over: the real program under a virtual display with openbox and a compositing manager over a
// coloured desktop, driven through WebDriver as the end-to-end tests drive it. `make screenshots`
// builds the program and runs it; it is not part of `make test`.
//
//   node scripts/screenshots.mjs [output folder]     (default: build/screenshots)
//
// Every shot lands in the output folder; the guide's few are copied, reduced to a palette, into
// docs/images/. The program is the test build, whose update check asks a local server: it
// first answers that there is nothing newer, then offers 1.2.0 for the banner's shots.
import { copyFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { By } from 'selenium-webdriver';
import {
  buildDir,
  invokeIn,
  shownWindow,
  startCompositor,
  startSession,
  switchToLabel,
  testUpdateProgram,
  waitForPages,
  waitUntil,
  x11,
} from '../tests/e2e/harness.js';
import { latest, startUpdateServer } from '../tests/e2e/update_server.js';
import { storedForm, taskRecord } from '../tests/browser/harness.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const out = path.resolve(process.argv[2] ?? path.join(buildDir, 'screenshots'));
const docs = path.join(root, 'docs', 'images');
const DESKTOP = '#3b6e8f';
// Desktop shown around each window.
const MARGIN = 24;
const MAIN_TITLE = '^青隼台 \\(KestrelPad\\)$';
// The guide's shots: [shot, file in docs/images, part kept (ImageMagick geometry) or null].
const GUIDE = [
  ['main-en', 'main-window.png', null],
  // The open menu and a little of the page around it.
  ['menu-en', 'menu.png', '254x440+580+210'],
  ['floating-clock', 'floating-clock.png', null],
];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The tasks of the shots: [quadrant, extra fields].
const TASKS = [
  ['urgentImportant', { soon: true }],
  ['urgentImportant', { running: true, totalTimeSpent: 1500, pomodoroCount: 1 }],
  ['notUrgentImportant', { totalTimeSpent: 3000, pomodoroCount: 2 }],
  ['notUrgentImportant', {}],
  ['urgentNotImportant', { late: true, completed: true }],
  ['notUrgentNotImportant', {}],
];
// [title, description] of each task above, in each language.
const TEXTS = {
  zh: [
    ['季度报告终稿', '汇总三个部门的数据'],
    ['回复客户邮件', ''],
    ['学习新的数据工具', '每天一个番茄钟'],
    ['整理知识库', ''],
    ['预订会议室', '周五下午'],
    ['整理桌面文件', ''],
  ],
  // The running task's name fits the floating clock without scrolling.
  en: [
    ['Final quarterly report', 'Merge the numbers of three teams'],
    ['Write memo', ''],
    ['Learn the new data tool', 'One pomodoro a day'],
    ['Tidy the wiki', ''],
    ['Book the meeting room', 'Friday afternoon'],
    ['Clean up the desktop', ''],
  ],
};
const ARCHIVED = {
  zh: ['准备周会材料', '更新项目计划'],
  en: ['Prepare the weekly meeting', 'Update the project plan'],
};

// A due date as the dialogs write it: local time, to the minute.
function localDue(ms) {
  const d = new Date(ms);
  const p = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}`;
}

function storedTasks(language) {
  const now = Date.now();
  const quadrants = {};
  TASKS.forEach(([quadrant, extra], i) => {
    const [text, description] = TEXTS[language][i];
    const { soon, late, running, ...fields } = extra;
    const dueDate = soon ? localDue(now + 5 * 3600e3) : late ? localDue(now - 3600e3) : null;
    (quadrants[quadrant] ??= []).push(taskRecord(i + 1, text, { description, dueDate, ...fields }));
  });
  const archived = ARCHIVED[language].map((text, i) =>
    taskRecord(100 + i, text, {
      description: i === 0 ? text : '',
      totalTimeSpent: i === 0 ? 1500 : 0,
      pomodoroCount: i === 0 ? 1 : 0,
      archived: true,
      archivedAt: new Date(now - (i + 1) * 86400e3).toISOString(),
      quadrant: 'urgentImportant',
    }),
  );
  return storedForm(quadrants, archived);
}

// The window's rectangle on the screen, its frame included (openbox's title bar and border).
async function frameOf(session, id) {
  const { out: info } = await x11(session, 'xwininfo', ['-id', id]);
  const n = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
  const { out: extents } = await x11(session, 'xprop', ['-id', id, '_NET_FRAME_EXTENTS']);
  const [left, right, top, bottom] = (extents.match(/= (.*)$/)?.[1] ?? '0, 0, 0, 0')
    .split(',')
    .map(Number);
  return {
    x: n('Absolute upper-left X') - left,
    y: n('Absolute upper-left Y') - top,
    width: n('Width') + left + right,
    height: n('Height') + top + bottom,
  };
}

// The window `id` with its frame and MARGIN pixels of desktop around it, as the screen shows it.
async function shoot(session, name, id) {
  const f = await frameOf(session, id);
  const x = Math.max(f.x - MARGIN, 0);
  const y = Math.max(f.y - MARGIN, 0);
  const file = path.join(out, `${name}.png`);
  await x11(session, 'import', [
    '-window',
    'root',
    '-crop',
    `${f.width + 2 * MARGIN}x${f.height + 2 * MARGIN}+${x}+${y}`,
    '+repage',
    file,
  ]);
  console.log(`wrote ${file}`);
}

// Runs `body` (a function's source taking `args`) in the page of window `label`.
async function inPage(session, label, body, ...args) {
  await switchToLabel(session.driver, label);
  return session.driver.executeScript(`return (${body})(...arguments)`, ...args);
}

const inMain = (session, body, ...args) => inPage(session, 'main', body, ...args);

// A click of the page's own on the element, so that hover-only controls need no pointer.
const click = (session, selector) =>
  inMain(session, (s) => document.querySelector(s).click(), selector);

const waitForSelector = (session, selector, present = true) =>
  waitUntil(
    async () => (await inMain(session, (s) => !!document.querySelector(s), selector)) === present,
    `${selector} ${present ? 'shown' : 'gone'}`,
  );

// The pointer in the screen's far corner, off every window: no hover look in the shots.
const pointerAway = (session) => x11(session, 'xdotool', ['mousemove', '1279', '1023']);

// Fills local storage with the shots' tasks in `language` and loads the main page again.
async function loadTasks(session, language) {
  await inMain(
    session,
    (tasks, lang) => {
      localStorage.setItem('quadrantTasks', tasks);
      localStorage.setItem('appLanguage', lang);
      setTimeout(() => location.reload(), 0);
    },
    storedTasks(language),
    language,
  );
  await sleep(500);
  await waitUntil(
    () =>
      inMain(session, () => document.querySelectorAll('.task-item').length > 0).catch(() => false),
    'the reloaded main page',
    15000,
  );
}

async function startRunningTask(session, language) {
  const [text] = TEXTS[language][TASKS.findIndex(([, extra]) => extra.running)];
  await inMain(
    session,
    (title) =>
      [...document.querySelectorAll('.task-item')]
        .find((el) => el.querySelector('.task-text').textContent === title)
        .querySelector('.timer-btn')
        .click(),
    text,
  );
  // A few seconds off the 25 minutes.
  await sleep(3200);
}

// The main window in `language`: the grid with a running task, the menu and the dialogs.
async function shootMainWindow(session, mainId, language) {
  await loadTasks(session, language);
  await startRunningTask(session, language);
  await pointerAway(session);
  await shoot(session, `main-${language}`, mainId);

  await click(session, '.floating-menu-btn');
  await waitForSelector(session, '.floating-menu-dropdown');
  // The automatic check's answer, three seconds after the page's start.
  await waitForSelector(session, '.menu-update-status');
  await shoot(session, `menu-${language}`, mainId);
  await click(session, '.floating-menu-btn');

  const dialogs = [
    ['add', '.quadrant[data-quadrant="notUrgentImportant"] .add-task-btn', '.cancel-btn'],
    ['archive', '.quadrant[data-quadrant="urgentImportant"] .archive-btn', '.modal-actions button'],
    ['about', null, '.modal-actions button'],
    ['edit', null, '.cancel-btn'],
  ];
  for (const [name, opener, closer] of dialogs) {
    if (name === 'about') {
      await click(session, '.floating-menu-btn');
      await waitForSelector(session, '.floating-menu-dropdown');
      await click(session, '.floating-menu-dropdown .menu-item:nth-child(2)');
    } else if (name === 'edit') {
      await inMain(session, () =>
        document
          .querySelector('.task-item')
          .dispatchEvent(new MouseEvent('dblclick', { bubbles: true })),
      );
    } else {
      await click(session, opener);
    }
    await waitForSelector(session, '.modal-overlay');
    await pointerAway(session);
    await sleep(300);
    await shoot(session, `${name}-${language}`, mainId);
    await click(session, closer);
    await waitForSelector(session, '.modal-overlay', false);
  }
}

// A found update: the banner, and the menu's status block with its install button.
async function shootUpdate(session, mainId, server, language) {
  server.setRoutes({ '/latest.json': latest('/app.deb', server.files.sig) });
  await click(session, '.floating-menu-btn');
  await waitForSelector(session, '.floating-menu-dropdown');
  await click(session, '.floating-menu-dropdown .menu-item:first-child');
  await waitForSelector(session, '.update-notification');
  await sleep(600);
  await shoot(session, `update-${language}`, mainId);
  await click(session, '.floating-menu-btn');
}

// A narrow main window: one column of quadrants.
async function shootNarrow(session, mainId, language) {
  await x11(session, 'xdotool', ['windowsize', '--sync', mainId, '600', '700']);
  await sleep(500);
  await shoot(session, `main-narrow-${language}`, mainId);
  await x11(session, 'xdotool', ['windowsize', '--sync', mainId, '800', '600']);
  await sleep(500);
}

// Minimising the main window opens the floating clock on the running task. The minimised main
// page is not asked anything meanwhile: WebDriver may wait on it for good.
async function shootFloatingClock(session, mainId) {
  await x11(session, 'xdotool', ['windowminimize', mainId]);
  const clock = await shownWindow(session, '^番茄时钟$', 10000);
  await x11(session, 'xdotool', ['windowmove', '--sync', clock, '900', '60']);
  await sleep(1500);
  await shoot(session, 'floating-clock', clock);
  await x11(session, 'xdotool', ['windowactivate', '--sync', mainId]);
  await waitForSelector(session, '.mini-window', false);
}

// The four timer windows, each opened by its command from the main page.
async function shootTimerWindows(session) {
  const timers = [
    ['open_pomodoro_window', '番茄任务倒计时', 'ring-countdown', [900, 260]],
    ['open_pure_countdown_window', '纯倒计时', 'pure-countdown', [900, 600]],
    ['open_simple_timer_window', '番茄计时', 'simple-timer', [40, 760]],
    ['open_auto_timer_window', '自动计时', 'auto-timer', [300, 760]],
  ];
  for (const [opener, title, name, [x, y]] of timers) {
    const answer = await invokeIn(session, 'main', opener, {});
    if (!answer.ok) throw new Error(`${opener}: ${JSON.stringify(answer)}`);
    const id = await shownWindow(session, `^${title}$`, 10000);
    await x11(session, 'xdotool', ['windowmove', '--sync', id, String(x), String(y)]);
    await sleep(800);
    await shoot(session, name, id);
  }
  // Everything at once on the desktop.
  await pointerAway(session);
  const file = path.join(out, 'desktop.png');
  await x11(session, 'import', ['-window', 'root', file]);
  console.log(`wrote ${file}`);
}

// The guide's copies: a palette of 256 colours without dithering keeps them small and sharp.
async function copyForGuide(session) {
  mkdirSync(docs, { recursive: true });
  for (const [shot, file, part] of GUIDE) {
    const target = path.join(docs, file);
    const { code } = await x11(session, 'convert', [
      path.join(out, `${shot}.png`),
      ...(part ? ['-crop', part, '+repage'] : []),
      '-strip',
      '+dither',
      '-colors',
      '256',
      `PNG8:${target}`,
    ]);
    if (code !== 0) copyFileSync(path.join(out, `${shot}.png`), target);
    console.log(`wrote ${target}`);
  }
}

async function main() {
  mkdirSync(out, { recursive: true });
  const server = await startUpdateServer();
  const noUpdate = { '/latest.json': { status: 204 } };
  server.setRoutes(noUpdate);
  const session = await startSession({ executable: testUpdateProgram, background: DESKTOP });
  try {
    await startCompositor(session);
    await waitForPages(session, ['main']);
    const mainId = await shownWindow(session, MAIN_TITLE, 15000);
    await x11(session, 'xdotool', ['windowmove', '--sync', mainId, '40', '40']);
    for (const language of process.env.SHOTS_SKIP_MAIN ? [] : ['zh', 'en']) {
      server.setRoutes(noUpdate);
      await shootMainWindow(session, mainId, language);
      await shootUpdate(session, mainId, server, language);
      await shootNarrow(session, mainId, language);
    }
    if (process.env.SHOTS_SKIP_MAIN) {
      await loadTasks(session, 'en');
      await startRunningTask(session, 'en');
    }
    await shootFloatingClock(session, mainId);
    await shootTimerWindows(session);
    await copyForGuide(session);
  } finally {
    await session.stop();
    server.stop();
  }
}

await main();

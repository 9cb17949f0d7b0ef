// One program per data folder: a second start hands over to the first and ends; a first program
// that was killed leaves nothing behind that stops the next start.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { storedForm, taskRecord } from '../browser/harness.js';
import {
  invokeIn,
  shownWindow,
  startProgram,
  startSession,
  waitForPages,
  waitUntil,
  windowGone,
  x11,
} from './harness.js';

const mainPage = (session) => waitForPages(session, ['main']);
const MAIN_TITLE = '^青隼台 \\(KestrelPad\\)$';

async function windowState(session, cmd) {
  const answer = await invokeIn(session, 'main', `plugin:window|${cmd}`, {});
  assert.equal(answer.ok, true, JSON.stringify(answer));
  return answer.value;
}

const stored = storedForm({ urgentImportant: [taskRecord(1, '留下来')] });

function tempHome(t) {
  const home = mkdtempSync(path.join(os.tmpdir(), 'kestrel-e2e-instance-'));
  // WebKit's processes may still be writing into it for a moment after the program has gone;
  // a temporary folder left behind then is no failure of the program.
  t.after(() => {
    try {
      rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (err) {
      console.warn(`left ${home} behind: ${err.message}`);
    }
  });
  return home;
}

// Runs `steps` with a program started in `home` whose main page has loaded, then stops it.
async function inSession(home, steps) {
  const session = await startSession({ home });
  try {
    await mainPage(session);
    await steps(session);
  } finally {
    await session.stop();
  }
}

test(
  'a second start raises the first one and ends; the tasks survive both',
  { timeout: 120000 },
  async (t) => {
    const home = tempHome(t);
    await inSession(home, async (first) => {
      await first.driver.executeScript(
        'localStorage.setItem(arguments[0], arguments[1]); location.reload();',
        'quadrantTasks',
        stored,
      );
      await mainPage(first);
      await waitUntil(
        () =>
          first.driver.executeScript("return document.querySelector('.task-text')?.textContent"),
        'the stored task on the page',
      );

      const id = await shownWindow(first, MAIN_TITLE);
      await x11(first, 'xdotool', ['windowminimize', '--sync', id]);
      await waitUntil(() => windowState(first, 'is_minimized'), 'the main window minimised');

      const started = Date.now();
      const second = startProgram(first);
      const { code } = await second.exited;
      const took = Date.now() - started;
      assert.equal(code, 0, second.err.lines.join('\n'));
      assert.ok(took < 5000, `the second start took ${took} ms`);
      assert.match(second.out.lines.join('\n'), /is already running/);

      await waitUntil(
        async () => !(await windowState(first, 'is_minimized')),
        'the main window shown again',
      );
      await waitUntil(
        async () => (await x11(first, 'xdotool', ['getactivewindow'])).out === id,
        'the main window active',
      );
      // The first program goes on as before.
      assert.equal((await invokeIn(first, 'main', 'greet', { name: 'x' })).ok, true);
    });

    await inSession(home, async (again) => {
      const kept = await again.driver.executeScript(
        'return JSON.parse(localStorage.getItem(arguments[0]))',
        'quadrantTasks',
      );
      assert.deepEqual(
        kept.tasks.urgentImportant.map((task) => task.text),
        ['留下来'],
      );
    });
  },
);

test(
  'a first program killed outright does not stop the next start',
  { timeout: 120000 },
  async (t) => {
    const home = tempHome(t);
    await inSession(home, async (first) => {
      first.app.kill('SIGKILL');
      await first.app.exited;
    });
    await inSession(home, async (next) => {
      assert.equal((await invokeIn(next, 'main', 'greet', { name: 'x' })).ok, true);
      assert.doesNotMatch(next.app.out.lines.join('\n'), /is already running/);
    });
  },
);

test(
  'a start after the main window was closed takes over from the program left without it',
  { timeout: 120000 },
  async (t) => {
    const home = tempHome(t);
    await inSession(home, async (first) => {
      const id = await shownWindow(first, MAIN_TITLE);
      await x11(first, 'wmctrl', ['-i', '-c', id]);
      assert.ok(await windowGone(first, MAIN_TITLE), 'the main window closed');

      const second = startProgram(first);
      try {
        assert.equal((await first.app.exited).code, 0);
        assert.ok(await shownWindow(first, MAIN_TITLE, 15000), 'the new main window');
        assert.doesNotMatch(second.out.lines.join('\n'), /is already running/);
      } finally {
        second.kill('SIGTERM');
        await second.exited;
      }
    });
  },
);

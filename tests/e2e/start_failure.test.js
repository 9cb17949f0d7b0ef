// A start that fails says why in a dialog as well as on standard error: started from the
// desktop's menu, nobody reads standard error. Closing the dialog ends the program with 101.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pressReturnIn, program, shownWindow, startProgram, startSession, x11 } from './harness.js';

// The failure dialog's title is the program's name alone; the main window's says more.
const DIALOG = '^青隼台$';
const MAIN_TITLE = '^青隼台 \\(KestrelPad\\)$';

const running = (child) => child.exitCode === null && child.signalCode === null;

function tempHome(t) {
  const home = mkdtempSync(path.join(os.tmpdir(), 'kestrel-e2e-fail-'));
  t.after(() => rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 }));
  return home;
}

const logsDir = (home) => path.join(home, 'data', 'com.kestrel-pad.app', 'logs');

// Waits for the failure dialog of `child` on the session's display, checks what the window
// manager is told about it, closes it with Return and hands back how the program ended.
async function answerFailure(session, child, reason) {
  const id = await shownWindow(session, DIALOG, 20000);
  assert.ok(id, `no failure dialog; standard error:\n${child.err.lines.join('\n')}`);
  assert.ok(running(child), 'the program waits while its dialog is open');
  await child.err.waitFor(reason, 1000);
  const { out } = await x11(session, 'xprop', ['-id', id, '_NET_WM_WINDOW_TYPE', '_NET_WM_STATE']);
  assert.match(out, /_NET_WM_WINDOW_TYPE_DIALOG/);
  assert.match(out, /_NET_WM_STATE_ABOVE/);
  await pressReturnIn(session, id);
  return child.exited;
}

const rows = [
  {
    name: 'the log file is a FIFO',
    prepare: (home) => {
      mkdirSync(logsDir(home), { recursive: true });
      execFileSync('mkfifo', [path.join(logsDir(home), '青隼台.log')]);
    },
    reason:
      /^error while running vexil application: plugin log failed to initialize: cannot open log file \/.*\/logs\/青隼台\.log: not a regular file$/,
  },
  {
    // Before any window: the failure comes before GTK has started.
    name: 'XDG_DATA_HOME names a file',
    prepare: (home) => writeFileSync(path.join(home, 'not-a-folder'), ''),
    env: (home) => ({ XDG_DATA_HOME: path.join(home, 'not-a-folder') }),
    reason:
      /^error while running vexil application: cannot create .*not-a-folder\/com\.kestrel-pad\.app: Not a directory$/,
  },
];

for (const row of rows) {
  test(
    `${row.name}: a dialog says why, and closing it ends the program with 101`,
    { timeout: 60000 },
    async (t) => {
      const home = tempHome(t);
      row.prepare(home);
      const session = await startSession({ automation: false, home, env: row.env?.(home) ?? {} });
      try {
        const { code } = await answerFailure(session, session.app, row.reason);
        assert.equal(code, 101);
        // Standard error has had it first.
        assert.match(session.app.err.lines[0], row.reason);
      } finally {
        await session.stop();
      }
    },
  );
}

test('without a display the program ends at once with 101 and says why on standard error', async (t) => {
  const home = tempHome(t);
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
  };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn(program, [], { cwd: home, env, stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => (err += d));
  const code = await new Promise((resolve) => child.on('exit', resolve));
  assert.equal(code, 101);
  assert.equal(
    err,
    'error while running vexil application: cannot start GTK: no X11 display could be opened ' +
      '(DISPLAY is not set)\n',
  );
});

test(
  'a second start whose first copy is frozen says so in a dialog and ends with 101',
  { timeout: 90000 },
  async () => {
    const first = await startSession({ automation: false });
    try {
      // Shown: the first copy holds the data folder and answers later starts.
      assert.ok(await shownWindow(first, MAIN_TITLE, 20000), 'the first main window');
      process.kill(first.app.pid, 'SIGSTOP');
      const second = startProgram(first);
      try {
        const { code } = await answerFailure(
          first,
          second,
          /^青隼台 is already running but does not respond .*; end it, for example with `pkill -KILL -x kestrelpad`/,
        );
        assert.equal(code, 101);
      } finally {
        if (running(second)) second.kill('SIGKILL');
      }
    } finally {
      process.kill(first.app.pid, 'SIGCONT');
      await first.stop();
    }
  },
);

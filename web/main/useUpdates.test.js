import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { i18n } from './messages.js';
import { useUpdates } from './useUpdates.js';
import { fakeShell } from '../testing/fakeShell.js';

const UPDATE = {
  rid: 7,
  currentVersion: '1.0.0',
  version: '1.1.0',
  date: '2026-05-01T12:00:00Z',
  body: 'Faster\nSmaller',
  rawJson: { version: '1.1.0', notes: 'Faster\nSmaller' },
};

// The updater service as the shell answers it (`answers` for fakeShell). `check` is a list of
// answers, used in turn (the last one again), and `install` one: { value } or { error }. A
// download plays `events` on its channel and keeps the page's state after each one, then
// answers `install`.
function fakeUpdater({ check = [{ value: null }], events = [], install = { value: null } } = {}) {
  const seen = [];
  let state;
  const answer = (a) => ('error' in a ? Promise.reject(a.error) : Promise.resolve(a.value));
  let checks = 0;
  return {
    seen,
    watch: (s) => (state = s),
    answers: {
      'updater.check': () => answer(check[Math.min(checks++, check.length - 1)]),
      'updater.downloadAndInstall': async (rid, onEvent) => {
        for (const e of events) {
          onEvent(e);
          seen.push([state.updateStatus.value, state.downloadProgress.value]);
        }
        return answer(install);
      },
    },
  };
}

// What the page asked of the shell: the updater's calls ('check', 'download <rid>') and the log
// records ('<level> <text>').
const updaterCalls = (shell) =>
  shell.calls
    .filter(([name]) => name.startsWith('updater.'))
    .map(([name, rid]) => (name === 'updater.check' ? 'check' : `download ${rid}`));
const logged = (shell) =>
  shell.calls
    .filter(([name]) => name.startsWith('log.'))
    .map(([name, text]) => `${name.slice('log.'.length)} ${text}`);
const LOG_FAILS = ['log.info', 'log.debug', 'log.error'];

let lines;
beforeEach(() => {
  lines = [];
  const keep =
    (level) =>
    (...args) =>
      lines.push([level, ...args]);
  vi.spyOn(console, 'log').mockImplementation(keep('log'));
  vi.spyOn(console, 'error').mockImplementation(keep('error'));
});
afterEach(() => {
  vi.restoreAllMocks();
  i18n.global.locale.value = 'zh';
});

function setUp({ inShell = true, logFails = false, ...answers } = {}) {
  const updater = fakeUpdater(answers);
  const shell = fakeShell({
    inShell,
    failing: logFails ? LOG_FAILS : [],
    answers: updater.answers,
  });
  const updates = useUpdates({ shell });
  updater.watch(updates);
  return { shell, updater, updates };
}

const details = (text) => `\n\n详细信息:\n${text}`;
const LONG = 'x'.repeat(600);
const withStack = Object.assign(new Error('socket closed'), {
  stack: `Error\n${'at f\n'.repeat(200)}`,
});

describe('checkForUpdates', () => {
  it.each([
    {
      name: 'an update with notes',
      answer: { value: UPDATE },
      status: '发现新版本 1.1.0\nFaster\nSmaller',
      found: true,
      records: [`info Check update result: ${JSON.stringify(UPDATE)}`, 'info Found update: 1.1.0'],
    },
    {
      name: 'an update without notes: the status ends in a line feed',
      answer: { value: { ...UPDATE, body: null } },
      status: '发现新版本 1.1.0\n',
      found: true,
    },
    {
      name: 'no update',
      answer: { value: null },
      status: '当前已是最新版本',
      found: false,
      records: ['info Check update result: null', 'info No update available'],
    },
    {
      name: 'a failure text from the service: message and details both',
      answer: { error: 'Could not fetch a valid release JSON from the remote' },
      status:
        '检查更新失败: Could not fetch a valid release JSON from the remote' +
        details('Could not fetch a valid release JSON from the remote'),
      found: false,
      records: ['error Error during check(): Could not fetch a valid release JSON from the remote'],
    },
    {
      name: 'a long failure text: the message whole, the details cut to 500 units',
      answer: { error: `${'字'.repeat(499)}🍅${LONG}` },
      status: `检查更新失败: ${'字'.repeat(499)}🍅${LONG}${details(`${'字'.repeat(499)}\ud83c`)}`,
      found: false,
    },
    {
      name: 'an error object: its message, and its stack as details',
      answer: { error: withStack },
      status: `检查更新失败: socket closed${details(withStack.stack.slice(0, 500))}`,
      found: false,
      records: ['error Error during check(): socket closed'],
    },
    {
      name: 'an object with an error field',
      answer: { error: { error: 'refused', code: 3 } },
      status: `检查更新失败: refused${details('[object Object]')}`,
      found: false,
      records: ['error Error during check(): {"error":"refused","code":3}'],
    },
    {
      name: 'an object with neither: its JSON text',
      answer: { error: { code: 3 } },
      status: `检查更新失败: {"code":3}${details('[object Object]')}`,
      found: false,
    },
    {
      name: 'an empty failure',
      answer: { error: null },
      status: `检查更新失败: 未知错误${details('')}`,
      found: false,
    },
  ])('$name', async ({ answer, status, found, records }) => {
    const { shell, updates } = setUp({ check: [answer] });
    await updates.checkForUpdates();
    expect(updates.updateStatus.value).toBe(status);
    expect(updates.showUpdateNotification.value).toBe(found);
    expect(updates.pendingUpdate.value).toEqual(found ? answer.value : null);
    expect(updates.isCheckingUpdate.value).toBe(false);
    expect(logged(shell).slice(0, 2)).toEqual([
      'info 开始检查更新...',
      'debug Calling check() from updater plugin...',
    ]);
    if (records) expect(logged(shell).slice(2, -1)).toEqual(records);
    expect(logged(shell).at(-1)).toBe('info Check update completed');
  });

  it('writes the failure to the console, with its type, fields and formatted parts', async () => {
    const { updates } = setUp({ check: [{ error: { error: 'refused', code: 3 } }] });
    await updates.checkForUpdates();
    const failure = { error: 'refused', code: 3 };
    expect(lines).toEqual([
      ['error', 'Update check error:', failure],
      ['error', 'Error type:', 'object'],
      ['error', 'Error keys:', ['error', 'code']],
      ['error', 'Formatted error message:', 'refused'],
      ['error', 'Formatted error details:', '[object Object]'],
    ]);
  });

  it('says "No keys" for a failure text', async () => {
    const { updates } = setUp({ check: [{ error: 'boom' }] });
    await updates.checkForUpdates();
    expect(lines.slice(1, 3)).toEqual([
      ['error', 'Error type:', 'string'],
      ['error', 'Error keys:', 'No keys'],
    ]);
  });

  it('builds the found text in the language of the moment', async () => {
    i18n.global.locale.value = 'en';
    const { updates } = setUp({ check: [{ value: UPDATE }] });
    await updates.checkForUpdates();
    expect(updates.updateStatus.value).toBe('New version available 1.1.0\nFaster\nSmaller');
    i18n.global.locale.value = 'zh';
    await updates.checkForUpdates();
    expect(updates.updateStatus.value).toBe('发现新版本 1.1.0\nFaster\nSmaller');
  });

  it('outside the shell only says so', async () => {
    const { shell, updates } = setUp({ inShell: false });
    await updates.checkForUpdates();
    expect(updates.updateStatus.value).toBe('更新检查仅在应用中可用');
    expect(updates.isCheckingUpdate.value).toBe(false);
    expect(updaterCalls(shell)).toEqual([]);
    expect(logged(shell)).toEqual([]);
  });

  it('goes on when every log call fails, writing each failure to the console', async () => {
    const { updates } = setUp({ logFails: true, check: [{ value: null }] });
    await updates.checkForUpdates();
    expect(updates.updateStatus.value).toBe('当前已是最新版本');
    expect(lines.map((l) => l[1])).toEqual(Array(5).fill('Log error:'));
  });

  it('waits for its first record before asking, and runs once at a time', async () => {
    const updater = fakeUpdater({ check: [{ value: UPDATE }] });
    let release;
    const shell = fakeShell({
      answers: {
        ...updater.answers,
        'log.info': (text) =>
          text === '开始检查更新...' ? new Promise((r) => (release = r)) : null,
      },
    });
    const updates = useUpdates({ shell });

    const running = updates.checkForUpdates();
    expect(updates.updateStatus.value).toBe('正在检查更新...');
    expect(updates.isCheckingUpdate.value).toBe(true);
    await updates.checkForUpdates();
    await Promise.resolve();
    expect(updaterCalls(shell)).toEqual([]);
    release();
    await running;
    expect(updaterCalls(shell)).toEqual(['check']);
    expect(updates.isCheckingUpdate.value).toBe(false);
  });

  it('a failure outside the check itself is reported with its message', async () => {
    // A record whose version cannot be read fails after the check has answered.
    const hostile = {
      get version() {
        throw new Error('bad record');
      },
    };
    const { shell, updates } = setUp({ check: [{ value: hostile }] });
    await updates.checkForUpdates();
    expect(updates.updateStatus.value).toBe('检查更新失败: bad record');
    expect(logged(shell)).toContain('error Error in checkForUpdates: bad record');
    expect(updates.isCheckingUpdate.value).toBe(false);
  });
});

const started = (contentLength) => ({ event: 'Started', data: { contentLength } });
const chunk = (chunkLength) => ({ event: 'Progress', data: { chunkLength } });
const FINISHED = { event: 'Finished' };

describe('installUpdate', () => {
  it.each([
    {
      name: 'a known size: the percentage climbs to 100, then the installation',
      events: [started(1_000_000), chunk(250_000), chunk(250_000), chunk(333_333), chunk(166_667)],
      seen: [
        ['正在检查更新并准备安装...', 0],
        ['正在下载更新... 25%', 25],
        ['正在下载更新... 50%', 50],
        ['正在下载更新... 83%', 83],
        ['正在下载更新... 100%', 100],
        ['正在安装更新...', 100],
      ],
      console: ['25%', '50%', '83%', '100%'],
    },
    {
      name: 'no size from the server: the bytes are counted, the bar stays empty',
      events: [started(null), chunk(512), chunk(40_000), chunk(1_200_000)],
      seen: [
        ['正在检查更新并准备安装...', 0],
        ['正在下载更新... 512 B', 0],
        ['正在下载更新... 40.5 KB', 0],
        ['正在下载更新... 1.2 MB', 0],
        ['正在安装更新...', 0],
      ],
      console: ['512 B', '40.5 KB', '1.2 MB'],
    },
    {
      name: 'a size of 0 counts as none',
      events: [started(0), chunk(2_000_000)],
      seen: [
        ['正在检查更新并准备安装...', 0],
        ['正在下载更新... 2.0 MB', 0],
        ['正在安装更新...', 0],
      ],
      console: ['2.0 MB'],
    },
  ])('$name', async ({ events, seen, console: progress }) => {
    const { shell, updater, updates } = setUp({
      check: [{ value: UPDATE }],
      events: [...events, FINISHED],
    });
    await updates.installUpdate();
    expect(updaterCalls(shell)).toEqual(['check', 'download 7']);
    expect(updater.seen).toEqual(seen);
    expect(lines).toEqual([
      ['log', 'Checking for update...'],
      ['log', 'Update check result:', UPDATE],
      ['log', 'Found update:', '1.1.0'],
      ['log', 'Starting download and install...'],
      ...progress.map((p) => ['log', `Download progress: ${p}`]),
      ['log', 'Download completed, installing...'],
    ]);
  });

  it('shows the bar while it runs and clears both flags when the download fails', async () => {
    const { shell, updates } = setUp({
      check: [{ value: UPDATE }],
      events: [started(100), chunk(100), FINISHED],
      install: { error: 'The signature verification failed' },
    });
    const running = updates.installUpdate();
    expect(updates.isInstallingUpdate.value).toBe(true);
    expect(updates.showProgress.value).toBe(true);
    await running;
    expect(updates.updateStatus.value).toBe(
      `安装更新失败: The signature verification failed${details('The signature verification failed')}`,
    );
    expect(updates.isInstallingUpdate.value).toBe(false);
    expect(updates.showProgress.value).toBe(false);
    expect(logged(shell)).toEqual([
      'info 开始安装更新...',
      'error Error during install(): The signature verification failed',
    ]);
    expect(lines.filter((l) => l[0] === 'error')).toEqual([
      ['error', 'Install update error:', 'The signature verification failed'],
      ['error', 'Error type:', 'string'],
      ['error', 'Error message:', undefined],
      ['error', 'Error stack:', undefined],
      ['error', 'Formatted error message:', 'The signature verification failed'],
      ['error', 'Formatted error details:', 'The signature verification failed'],
    ]);
  });

  it('fails with its own message when the second check finds nothing', async () => {
    const { shell, updates } = setUp({ check: [{ value: null }] });
    await updates.installUpdate();
    expect(updaterCalls(shell)).toEqual(['check']);
    const status = updates.updateStatus.value;
    const prefix = `安装更新失败: 没有可用的更新${details('')}`;
    expect(status.startsWith(prefix)).toBe(true);
    const stack = status.slice(prefix.length);
    expect(stack.length).toBeGreaterThan(0);
    expect(stack.length).toBeLessThanOrEqual(500);
    expect(lines).toContainEqual(['error', 'Error message:', '没有可用的更新']);
  });

  it('downloads what the second check found, not the pending update', async () => {
    const { shell, updates } = setUp({
      check: [{ value: UPDATE }, { value: { ...UPDATE, rid: 8, version: '1.2.0' } }],
    });
    await updates.checkForUpdates();
    await updates.installUpdate();
    expect(updaterCalls(shell)).toEqual(['check', 'check', 'download 8']);
  });

  it('outside the shell only says so', async () => {
    const { shell, updates } = setUp({ inShell: false });
    await updates.installUpdate();
    expect(updates.updateStatus.value).toBe('更新安装仅在应用中可用');
    expect([updates.isInstallingUpdate.value, updates.showProgress.value]).toEqual([false, false]);
    expect(updaterCalls(shell)).toEqual([]);
  });

  it('runs once at a time, while a check may run beside it and hide the install button', async () => {
    let finish;
    const updater = fakeUpdater({ check: [{ value: UPDATE }] });
    const shell = fakeShell({
      answers: {
        ...updater.answers,
        'updater.downloadAndInstall': () => new Promise((r) => (finish = r)),
      },
    });
    const updates = useUpdates({ shell });
    await updates.checkForUpdates();
    const installing = updates.installUpdate();
    await vi.waitFor(() => expect(finish).toBeDefined());
    await updates.installUpdate();

    const checking = updates.checkForUpdates();
    expect(updates.pendingUpdate.value).toBe(null);
    await checking;
    expect(updates.pendingUpdate.value).toEqual(UPDATE);
    expect(updaterCalls(shell)).toEqual(['check', 'check', 'download 7', 'check']);
    expect(updates.isInstallingUpdate.value).toBe(true);
    finish(null);
    await installing;
    expect(updates.isInstallingUpdate.value).toBe(false);
  });
});

// Starts the real program under a virtual display and attaches WebDriver to its web views.
// One program per test file; everything started here is stopped by PID in stop().
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Builder, By, Key } from 'selenium-webdriver';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = process.env.KESTREL_BUILD_DIR ?? path.join(root, 'build');
export const program = path.join(buildDir, 'kestrelpad');
// The same program with test update settings: it asks https://127.0.0.1:47813 for updates.
export const testUpdateProgram = path.join(buildDir, 'kestrelpad-testupdate');

// The product's update check goes to the real update server three seconds after start. Under
// test it goes through a proxy on a port of this machine that nothing listens on, so it fails
// here and never leaves the machine.
const CLOSED_PORT = 1;
const PROXY_VARS = ['https_proxy', 'HTTPS_PROXY', 'all_proxy', 'ALL_PROXY', 'no_proxy', 'NO_PROXY'];

function proxyEnv(executable) {
  // The test build talks only to the local test server, which no proxy may see.
  if (executable === testUpdateProgram) return { no_proxy: '127.0.0.1', NO_PROXY: '127.0.0.1' };
  const closed = `http://127.0.0.1:${CLOSED_PORT}`;
  return { https_proxy: closed, HTTPS_PROXY: closed };
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Collects a stream's lines and lets a test wait for one that matches.
class Lines {
  constructor(stream) {
    this.lines = [];
    this.waiters = [];
    let rest = '';
    stream.setEncoding('utf8');
    stream.on('data', (chunk) => {
      const parts = (rest + chunk).split('\n');
      rest = parts.pop();
      for (const line of parts) this.push(line);
    });
  }
  push(line) {
    this.lines.push(line);
    this.waiters = this.waiters.filter((w) => !(w.test(line) && (w.resolve(line), true)));
  }
  waitFor(pattern, timeoutMs = 15000) {
    const test = (line) =>
      pattern instanceof RegExp ? pattern.test(line) : line.includes(pattern);
    const found = this.lines.find(test);
    if (found !== undefined) return Promise.resolve(found);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        reject(
          new Error(
            `no line matching ${pattern} within ${timeoutMs} ms; saw:\n${this.lines.join('\n')}`,
          ),
        );
      }, timeoutMs);
      this.waiters.push({
        test,
        resolve: (line) => {
          clearTimeout(timer);
          resolve(line);
        },
      });
    });
  }
}

function startProcess(cmd, args, options = {}) {
  const child = spawn(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
  child.out = new Lines(child.stdout);
  child.err = new Lines(child.stderr);
  child.exited = new Promise((resolve) =>
    child.on('exit', (code, signal) => resolve({ code, signal })),
  );
  return child;
}

// Starts a compositing manager on the session's display; it is stopped with the session, or
// earlier by the returned function.
export async function startCompositor(session) {
  const child = spawn('xcompmgr', [], {
    stdio: 'ignore',
    env: { ...process.env, DISPLAY: session.display },
  });
  session.pids.push(child);
  await sleep(300);
  return async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    const gone = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await gone;
  };
}

// The colour of one pixel of the screen as [r, g, b], 0 to 255.
export async function screenPixel(session, x, y) {
  const { out } = await x11(session, 'import', [
    '-window',
    'root',
    '-crop',
    `1x1+${x}+${y}`,
    '-depth',
    '8',
    'txt:-',
  ]);
  const match = out.match(/\((\d+),(\d+),(\d+)/);
  if (!match) throw new Error(`no pixel in ${out}`);
  return match.slice(1, 4).map(Number);
}

async function startDisplay({ background } = {}) {
  const xvfb = spawn(
    'Xvfb',
    ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    },
  );
  const display = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('Xvfb did not report its display')), 10000);
    xvfb.stdio[3].setEncoding('utf8');
    xvfb.stdio[3].once('data', (d) => {
      clearTimeout(timer);
      resolve(`:${d.trim()}`);
    });
  });
  const openbox = spawn('openbox', ['--sm-disable'], {
    stdio: 'ignore',
    env: { ...process.env, DISPLAY: display },
  });
  await sleep(300);
  // A root pixmap of one colour, which a compositing manager paints as the desktop too.
  if (background) {
    await new Promise((resolve) =>
      spawn('hsetroot', ['-solid', background], {
        stdio: 'ignore',
        env: { ...process.env, DISPLAY: display },
      }).on('exit', resolve),
    );
  }
  return { display, pids: [openbox, xvfb] };
}

// Runs a command on the virtual display and returns its standard output.
export function x11(session, cmd, args) {
  return new Promise((resolve) => {
    const child = spawn(cmd, args, { env: { ...process.env, DISPLAY: session.display } });
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.on('exit', (code) => resolve({ code, out: out.trim() }));
  });
}

// The first shown window whose name matches `pattern` (an xdotool regular expression), waiting
// up to `ms` for one; null when none comes.
export async function shownWindow(session, pattern, ms = 5000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const found = await x11(session, 'xdotool', ['search', '--onlyvisible', '--name', pattern]);
    if (found.out) return found.out.split('\n')[0];
    await sleep(100);
  }
  return null;
}

// Whether no shown window matches `pattern` any more, waiting up to `ms` for that.
export async function windowGone(session, pattern, ms = 5000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const found = await x11(session, 'xdotool', ['search', '--onlyvisible', '--name', pattern]);
    if (!found.out) return true;
    await sleep(100);
  }
  return false;
}

// Presses Return in the window `id`, as a user answering a dialog.
export function pressReturnIn(session, id) {
  return x11(session, 'xdotool', [
    'windowactivate',
    '--sync',
    id,
    'key',
    '--clearmodifiers',
    'Return',
  ]);
}

function programEnv(display, home, executable = program) {
  const env = { ...process.env };
  for (const name of PROXY_VARS) delete env[name];
  return {
    ...env,
    ...proxyEnv(executable),
    DISPLAY: display,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
  };
}

// Starts one more copy of the program on the session's display and home, without automation;
// the caller waits for it (`exited`) or stops it. `command` starts it as another launcher
// would: an executable and its arguments.
export function startProgram(session, [cmd, ...args] = [program]) {
  return startProcess(cmd, args, {
    cwd: session.home,
    env: programEnv(session.display, session.home),
  });
}

// Starts display, program and WebDriver. `env` adds to the program's environment. `home` runs
// the program in an existing home folder, which is then left in place when the session stops;
// without it a fresh one is made and removed. `background` paints the desktop in that colour.
// `executable` runs another build of the program (testUpdateProgram).
export async function startSession({
  executable = program,
  env = {},
  automation = true,
  home: givenHome,
  background,
} = {}) {
  const { display, pids } = await startDisplay({ background });
  const home = givenHome ?? mkdtempSync(path.join(os.tmpdir(), 'kestrel-e2e-'));
  const inspectorPort = await freePort();
  const driverPort = await freePort();
  const app = startProcess(executable, [], {
    cwd: home,
    env: {
      ...programEnv(display, home, executable),
      ...(automation
        ? { WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`, VEXIL_AUTOMATION: '1' }
        : {}),
      ...env,
    },
  });
  const session = {
    display,
    home,
    keepHome: givenHome !== undefined,
    app,
    pids,
    driver: null,
    driverProcess: null,
  };
  session.stop = () => stopSession(session);
  if (!automation) return session;

  // The web views exist once the main page has loaded its first script.
  await app.out.waitFor('Initializing plugins...', 15000);
  const driverProcess = startProcess('WebKitWebDriver', [
    `--port=${driverPort}`,
    `--target=127.0.0.1:${inspectorPort}`,
  ]);
  session.driverProcess = driverProcess;
  session.driverPort = driverPort;
  await waitForPort(driverPort);
  session.driver = await connectDriver(driverPort);
  return session;
}

// For a test file: one session, started before its first test and stopped after its last. The
// returned object takes on the session's fields once it has started, so tests use it as the
// session itself. Set-up that needs the session goes in `prepare`, not in a before hook of the
// file's own: node:test starts top-level before hooks side by side.
export function useSession(options, prepare) {
  const session = {};
  before(async () => {
    Object.assign(session, await startSession(options));
    await prepare?.(session);
  });
  after(async () => {
    await session.stop?.();
  });
  return session;
}

async function waitForPort(port, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const ok = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => (socket.end(), resolve(true)));
      socket.on('error', () => resolve(false));
    });
    if (ok) return;
    await sleep(100);
  }
  throw new Error(`nothing listens on port ${port}`);
}

async function connectDriver(port) {
  // The inspector server may not take connections at once; retry the session for a while.
  let lastError;
  for (let i = 0; i < 40; i++) {
    try {
      return await new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({ browserName: 'kestrelpad' })
        .build();
    } catch (err) {
      lastError = err;
      await sleep(250);
    }
  }
  throw lastError;
}

// A new WebDriver session on the same program: WebDriver ends its session when a page's web
// process dies.
export async function reconnectDriver(session) {
  await session.driver?.quit().catch(() => {});
  session.driver = await connectDriver(session.driverPort);
}

async function stopSession(session) {
  if (session.driver) await session.driver.quit().catch(() => {});
  for (const child of [session.driverProcess, session.app, ...session.pids]) {
    if (child && child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
  }
  await session.app.exited;
  if (session.keepHome) return;
  // WebKit's helper processes may still be finishing a write; a leftover folder fails nothing.
  try {
    rmSync(session.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  } catch (err) {
    console.warn(`left ${session.home} behind: ${err.message}`);
  }
}

// Waits until `check` gives something truthy and hands that back; throws after `ms`.
export async function waitUntil(check, what, ms = 8000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Waits until the pages of these windows answer WebDriver: a page still loading may not yet.
export async function waitForPages(session, labels, ms = 15000) {
  for (const label of labels) {
    await waitUntil(
      () =>
        switchToLabel(session.driver, label).then(
          () => true,
          () => false,
        ),
      `the page of window ${label}`,
      ms,
    );
  }
}

// The X window id of the shown window with exactly this title (a regular expression's text),
// or undefined.
export async function visibleWindow(session, title) {
  const { out } = await x11(session, 'xdotool', [
    'search',
    '--onlyvisible',
    '--name',
    `^${title}$`,
  ]);
  return out.split('\n').filter(Boolean)[0];
}

// Switches WebDriver to the window whose page has this window label.
export async function switchToLabel(driver, label) {
  for (const handle of await driver.getAllWindowHandles()) {
    await driver.switchTo().window(handle);
    const current = await driver.executeScript('return window.vexilIpc && window.vexilIpc.label');
    if (current === label) return handle;
  }
  throw new Error(`no web view for window ${label}`);
}

// Switches WebDriver to the page of window `label`, waiting up to `ms` while it is still loading.
export async function waitForLabel(session, label, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      return await switchToLabel(session.driver, label);
    } catch (err) {
      if (Date.now() > end) throw err;
      await sleep(100);
    }
  }
}

// Invokes one command from the current page through the shell's page client, as the page's own
// bridge does, and hands back { ok, value } or { ok, error }.
const invokeScript = `
  const [cmd, args, done] = arguments;
  window.vexilIpc.invoke(cmd, args).then(
    (value) => done({ ok: true, value }),
    (error) => done({ ok: false, error }),
  );
`;

// Listens to an event from the current page, keeping what reaches the handler in window.__events;
// hands back the listen request's answer with the handler number.
const listenScript = `
  const [event, done] = arguments;
  window.__events = window.__events || [];
  const handler = window.vexilIpc.addHandler((e) => window.__events.push(e));
  window.vexilIpc.invoke('plugin:event|listen', { event, handler }).then(
    (value) => done({ ok: true, value, handler }),
    (error) => done({ ok: false, error, handler }),
  );
`;

// Waits in the page until it holds `count` recorded events, or for `ms`.
const eventsScript = `
  const [count, ms, done] = arguments;
  const events = () => window.__events || [];
  const end = Date.now() + ms;
  (function poll() {
    if (events().length >= count || Date.now() > end) done(events());
    else setTimeout(poll, 50);
  })();
`;

// Invokes `cmd` from the page of window `label` and hands back { ok, value } or { ok, error }.
export async function invokeIn(session, label, cmd, args) {
  await switchToLabel(session.driver, label);
  return session.driver.executeAsyncScript(invokeScript, cmd, args);
}

// Listens to `event` from the page of window `label`; the page then keeps what reaches it, for
// eventsIn. Hands back the listen request's answer ({ ok, value } or { ok, error }) with the
// handler number the page's client gave.
export async function listenIn(session, label, event) {
  await switchToLabel(session.driver, label);
  return session.driver.executeAsyncScript(listenScript, event);
}

// The events ({ event, id, payload }) kept in the page of window `label` (see listenIn), once it
// holds `count` of them or after `ms`.
export async function eventsIn(session, label, count, ms) {
  await switchToLabel(session.driver, label);
  return session.driver.executeAsyncScript(eventsScript, count, ms);
}

// The processes that `ps` lists among `pids` or as their children, zombies left out, as
// "PID NAME" lines.
export function psLeft(pids) {
  const out = execFileSync('ps', ['-eo', 'pid=,ppid=,stat=,comm='], { encoding: 'utf8' });
  return out
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter(
      ([pid, ppid, stat]) =>
        pid && !stat.startsWith('Z') && (pids.includes(Number(pid)) || pids.includes(Number(ppid))),
    )
    .map(([pid, , , ...name]) => `${pid} ${name.join(' ')}`);
}

// The program's process tree as `ps` lists it: the program and its children (WebKit's network
// and web processes), as "PID NAME" lines.
export function processTree(pid) {
  return psLeft([pid]);
}

// Waits until `ps` lists none of `pids` nor their children, or until `deadline` (Date.now()
// time); what it still lists then.
export async function treeGoneBy(pids, deadline) {
  for (;;) {
    const left = psLeft(pids);
    if (left.length === 0 || Date.now() >= deadline) return left;
    await sleep(50);
  }
}

// The program's exit, or null when it has not ended by `deadline` (Date.now() time).
export function exitBy(session, deadline) {
  return Promise.race([
    session.app.exited,
    sleep(Math.max(deadline - Date.now(), 0)).then(() => null),
  ]);
}

// Adds a task to a quadrant of the main page as a user does: its + button, the title, Return.
// WebDriver must be on the main page.
export async function addTask(session, title, quadrant = 'urgentImportant') {
  const { driver } = session;
  await driver.findElement(By.css(`.quadrant[data-quadrant="${quadrant}"] .add-task-btn`)).click();
  const [input] = await waitUntil(async () => {
    const found = await driver.findElements(By.css('.modal-content input[type=text]'));
    return found.length > 0 && found;
  }, 'the add dialog');
  await input.sendKeys(title, Key.ENTER);
}

// The process ids of `pid`'s children, theirs, and so on.
export function descendants(pid) {
  let children = [];
  try {
    children = execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' })
      .trim()
      .split('\n')
      .map(Number);
  } catch {
    return [];
  }
  return children.flatMap((child) => [child, ...descendants(child)]);
}

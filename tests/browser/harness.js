// Shared set-up for the page tests: serves the built dist/ on 127.0.0.1 and drives Debian's
// Chromium through playwright-core. Nothing here builds: `make test` builds dist/ first.
import { createServer } from 'node:http';
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { after, afterEach, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { fakeShell } from './shell_client.js';

// DIST_DIR points the tests and benchmarks at another build of the front end.
export const distDir = process.env.DIST_DIR
  ? join(process.env.DIST_DIR, '/')
  : fileURLToPath(new URL('../../dist/', import.meta.url));
const CHROMIUM = '/usr/bin/chromium';

// Why a test file that needs only the browser skips, or false when it can run.
export const browserSkipReason = existsSync(CHROMIUM)
  ? false
  : `${CHROMIUM} is missing: run scripts/install-deps.sh`;

// Why a test file of the built pages skips, or false when it can run.
export const skipReason = !existsSync(join(distDir, 'index.html'))
  ? 'dist/ is not built: run `make test` (or `npx vite build`) first'
  : browserSkipReason;

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

// `/__blank` is an empty page of the same origin, for filling local storage before a page loads.
async function startServer() {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    // The browser's own favicon request is no business of the page.
    if (path === '/favicon.ico') return res.writeHead(204).end();
    if (path === '/__blank') {
      res
        .writeHead(200, { 'content-type': 'text/html' })
        .end('<!doctype html><title>blank</title>');
      return;
    }
    const file = normalize(join(distDir, path === '/' ? 'index.html' : path));
    if (!file.startsWith(distDir)) return res.writeHead(403).end();
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) };
}

// playwright-core gives every launch a fresh temporary profile (its own --user-data-dir).
function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
}

// The server (unless `serve` is false) and Chromium, started together; `close` stops both.
export async function startBrowser({ serve = true } = {}) {
  const server = serve ? await startServer() : null;
  let browser;
  try {
    browser = await launchBrowser();
  } catch (err) {
    await server?.close();
    throw err;
  }
  return {
    server,
    browser,
    async close() {
      await browser.close();
      await server?.close();
    },
  };
}

// For a describe block: one server and one Chromium for all its tests, started before the first
// and stopped after the last. Every context opened through the returned object is closed after
// the test that opened it, whether it passed or failed.
export function useBrowser({ serve = true } = {}) {
  let started;
  const contexts = [];
  const keep = (context) => (contexts.push(context), context);
  before(async () => {
    started = await startBrowser({ serve });
  });
  afterEach(async () => {
    for (const context of contexts.splice(0)) await context.close();
  });
  after(async () => {
    await started?.close();
  });
  return {
    async newContext(options) {
      return keep(await started.browser.newContext(options));
    },
    async openMainPage(options) {
      const opened = await openMainPage(started.browser, started.server, options);
      keep(opened.context);
      return opened;
    },
    async openTimerPage(path, label, options) {
      const opened = await openTimerPage(started.browser, started.server, path, label, options);
      keep(opened.context);
      return opened;
    },
  };
}

// Opens the main page in a fresh context. `storage` fills local storage first; `shell` (an
// answers table, see fakeShell) makes the page run "inside the shell"; `init` is one more script
// to run before the page's own; `clock` puts the page's timers under the test's `page.clock`.
// Console lines are kept in `console`.
export async function openMainPage(
  browser,
  server,
  { storage, shell, init, viewport, clock } = {},
) {
  const context = await browser.newContext({ viewport: viewport ?? { width: 1200, height: 800 } });
  const page = await context.newPage();
  const consoleLines = [];
  page.on('console', (msg) => consoleLines.push(msg.text()));
  page.on('pageerror', (err) => consoleLines.push(`pageerror: ${err.message}`));
  if (storage) {
    await page.goto(`${server.url}/__blank`);
    await page.evaluate((items) => {
      for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
    }, storage);
  }
  if (shell) await page.addInitScript({ content: fakeShell('main', shell) });
  if (init) await page.addInitScript(init);
  if (clock) await page.clock.install();
  await page.goto(`${server.url}/index.html`);
  await page.waitForSelector('.quadrant-grid .quadrant');
  return { context, page, console: consoleLines };
}

// Opens the timer page at `path` in a fresh context, inside the fake shell as the window
// `label`; `shell` is an answers table as for openMainPage. Console lines and the page's
// alerts are kept in `console` and `alerts`.
export async function openTimerPage(browser, server, path, label, { shell = {}, viewport } = {}) {
  const context = await browser.newContext({ viewport: viewport ?? { width: 280, height: 280 } });
  const page = await context.newPage();
  const consoleLines = [];
  const alerts = [];
  page.on('console', (msg) => consoleLines.push(msg.text()));
  page.on('pageerror', (err) => consoleLines.push(`pageerror: ${err.message}`));
  page.on('dialog', async (dialog) => {
    alerts.push(dialog.message());
    await dialog.dismiss();
  });
  await page.addInitScript({ content: fakeShell(label, shell) });
  await page.goto(`${server.url}${path}`);
  await page.waitForSelector('.timer-display');
  return { context, page, console: consoleLines, alerts };
}

// Hands `payload` to the page's listener of `event`, as the shell delivers an event.
export async function deliverEvent(page, event, payload) {
  await page.waitForFunction(
    (name) =>
      window.__shellCalls.some((c) => c.cmd === 'plugin:event|listen' && c.args.event === name),
    event,
  );
  await page.evaluate(
    ({ name, data }) => {
      const call = window.__shellCalls.find(
        (c) => c.cmd === 'plugin:event|listen' && c.args.event === name,
      );
      window.vexilIpc.deliver({
        type: 'event',
        listener: call.args.handler,
        event: name,
        payload: data,
      });
    },
    { name: event, data: payload },
  );
}

export function storedTasks(page) {
  return page.evaluate(() => JSON.parse(localStorage.getItem('quadrantTasks')));
}

export { storedForm, taskRecord } from '../shared/stored_tasks.js';

// Polls `check` until it holds; for things the page does on later tasks (console lines).
export async function waitFor(check, what = 'condition', timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

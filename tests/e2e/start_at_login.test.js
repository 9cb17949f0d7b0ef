// The menu's start-at-login switch in the real program: it writes and removes the desktop's
// autostart entry, and the stored choice is applied again at the next start.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { startProgram, startSession, waitForLabel } from './harness.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(check, what, ms = 10000) {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

const stored = (session) =>
  session.driver.executeScript("return localStorage.getItem('autostartEnabled')");
const switchShown = (session) =>
  session.driver.executeScript("return document.querySelector('.switch input').checked");

async function clickSwitch(session) {
  const { driver } = session;
  if ((await driver.findElements(By.css('.floating-menu-dropdown'))).length === 0) {
    await driver.findElement(By.css('.floating-menu-btn')).click();
  }
  await driver.findElement(By.css('.switch .slider')).click();
}

const UNESCAPE = { s: ' ', n: '\n', t: '\t', r: '\r', '\\': '\\' };

// The entry's Exec line as a desktop runs it: string escapes undone, split into arguments with
// their quoting undone, "%%" read as "%" and field codes dropped (no files are given).
function execCommand(entry) {
  const line = readFileSync(entry, 'utf8')
    .split('\n')
    .find((l) => l.startsWith('Exec='));
  const value = line.slice('Exec='.length).replace(/\\([sntr\\])/g, (_, c) => UNESCAPE[c]);
  const args = [];
  for (const [, quoted, plain] of value.matchAll(/"((?:[^"\\]|\\.)*)"|(\S+)/g)) {
    const arg = quoted !== undefined ? quoted.replace(/\\(.)/g, '$1') : plain;
    if (!/^%[a-zA-Z]$/.test(arg)) args.push(arg.replaceAll('%%', '%'));
  }
  return args;
}

test(
  'the switch turns start at login on and off, and a stored "on" comes back at the next start',
  { timeout: 120000 },
  async (t) => {
    const home = mkdtempSync(path.join(os.tmpdir(), 'kestrel-e2e-login-'));
    t.after(() => rmSync(home, { recursive: true, force: true }));
    const entry = path.join(home, 'config', 'autostart', '青隼台.desktop');
    let command;

    const first = await startSession({ home });
    try {
      await waitForLabel(first, 'main');
      // The first start stores the system's state: off.
      await until(
        async () => (await stored(first)) === 'false',
        'the first start to store "false"',
      );

      await clickSwitch(first);
      await until(() => existsSync(entry), 'the autostart entry');
      command = execCommand(entry);
      await until(async () => (await stored(first)) === 'true', 'the stored choice "true"');
      assert.equal(await switchShown(first), true);
      // Started from the entry while the program runs, it is this program: it hands over.
      const login = startProgram(first, command);
      const { code } = await login.exited;
      assert.equal(code, 0, login.err.lines.join('\n'));
      assert.match(login.out.lines.join('\n'), /is already running/);

      await clickSwitch(first);
      await until(() => !existsSync(entry), 'the autostart entry to go');
      await until(async () => (await stored(first)) === 'false', 'the stored choice "false"');
      assert.equal(await switchShown(first), false);

      // On again, then the entry is removed behind the program's back.
      await clickSwitch(first);
      await until(async () => (await stored(first)) === 'true', 'the stored choice "true"');
    } finally {
      await first.stop();
    }
    rmSync(entry);

    const second = await startSession({ home });
    try {
      await waitForLabel(second, 'main');
      await until(() => existsSync(entry), 'the start to write the entry again');
      assert.deepEqual(execCommand(entry), command);
      await second.app.err.waitFor('Updating plugin autostart status to match local storage');
      await second.driver.findElement(By.css('.floating-menu-btn')).click();
      assert.equal(await switchShown(second), true);
    } finally {
      await second.stop();
    }
  },
);

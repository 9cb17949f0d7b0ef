// The About dialog's mail link in the real program: the address goes to the desktop's mail
// handler (here one registered in the test's own XDG folders) and the page stays where it was.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By, until } from 'selenium-webdriver';
import { startSession, waitForLabel } from './harness.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A mail program that writes each address it is given to `mail.txt` and the environment it
// started with to `env.txt`, registered as the default handler of mailto addresses for the
// program's user.
function registerMailHandler(home) {
  const handler = path.join(home, 'mail-handler.sh');
  writeFileSync(
    handler,
    `#!/bin/sh\nenv > '${home}/env.txt'\nprintf '%s\\n' "$1" >> '${home}/mail.txt'\n`,
  );
  chmodSync(handler, 0o755);
  const applications = path.join(home, 'data', 'applications');
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    path.join(applications, 'kestrel-test-mail.desktop'),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Test mail',
      `Exec=${handler} %u`,
      'MimeType=x-scheme-handler/mailto;',
      '',
    ].join('\n'),
  );
  mkdirSync(path.join(home, 'config'), { recursive: true });
  writeFileSync(
    path.join(home, 'config', 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/mailto=kestrel-test-mail.desktop\n',
  );
  return { received: path.join(home, 'mail.txt'), environment: path.join(home, 'env.txt') };
}

// What the program sets for WebKit's processes alone (JavaScriptCore, the allocators, the
// renderer, the memory monitor).
const WEBKIT_ONLY = /^(JSC_|Malloc=|MALLOC_(MMAP|TRIM)_THRESHOLD_=|WEBKIT_DISABLE_)/;

test(
  'a click on the mail link reaches the mail handler and leaves the page in place',
  { timeout: 60000 },
  async (t) => {
    const home = mkdtempSync(path.join(os.tmpdir(), 'kestrel-e2e-mail-'));
    t.after(() => rmSync(home, { recursive: true, force: true }));
    const { received, environment } = registerMailHandler(home);
    // The user's choice in XDG_CONFIG_HOME comes before any mail program of the machine.
    const session = await startSession({ home });
    try {
      const { driver } = session;
      await waitForLabel(session, 'main');
      const before = await driver.getCurrentUrl();
      await driver.executeScript('window.__samePage = true');
      // Each element appears only once the page has drawn what the previous click opened.
      const clickWhenShown = async (css) => {
        const element = await driver.wait(until.elementLocated(By.css(css)), 10000);
        await driver.wait(until.elementIsVisible(element), 10000);
        await element.click();
      };
      await clickWhenShown('.floating-menu-btn');
      await clickWhenShown('.floating-menu-dropdown .menu-item:nth-child(2)');
      await clickWhenShown('.contact-value a');

      const end = Date.now() + 10000;
      while (!existsSync(received) && Date.now() < end) await sleep(100);
      assert.ok(existsSync(received), 'the mail handler was started');
      await sleep(500);
      const addresses = readFileSync(received, 'utf8').trim().split('\n');
      // Once: the handler's navigation and the link's own lead to one mail program.
      assert.deepEqual(addresses, ['mailto:contact@kestrel-pad.app']);
      // A program started from the app does not inherit the settings meant for WebKit.
      const inherited = readFileSync(environment, 'utf8')
        .split('\n')
        .filter((line) => WEBKIT_ONLY.test(line));
      assert.deepEqual(inherited, []);

      assert.equal(await driver.getCurrentUrl(), before);
      assert.equal(await driver.executeScript('return window.__samePage'), true);
      assert.equal((await driver.findElements(By.css('.about-contact-modal'))).length, 1);
    } finally {
      await session.stop();
    }
  },
);

// The mount sequence inside the shell, against a scripted stand-in for it.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { skipReason, storedForm, taskRecord, useBrowser, waitFor } from './harness.js';

describe('mount inside the shell', { skip: skipReason }, () => {
  const browser = useBrowser();

  const calls = (page) =>
    page.evaluate(() => window.__shellCalls.map(({ cmd, args }) => ({ cmd, args })));
  const storage = {
    appLanguage: 'en',
    quadrantTasks: storedForm({ urgentImportant: [taskRecord(1, 'A')] }),
  };

  it('writes the log record, asks for the version, then synchronises start at login, with the console lines in order', async () => {
    const shell = {
      'plugin:app|version': { value: '2.4.1' },
      'plugin:autostart|is_enabled': { value: true },
    };
    const { page, console } = await browser.openMainPage({ storage, shell });
    await page.waitForFunction(() => window.__shellCalls.length >= 8);
    const made = await calls(page);
    assert.deepEqual(
      made.map((c) => c.args.event ?? c.cmd),
      [
        // The program's copy is read before the tasks are shown, and the loaded tasks are
        // saved back at once, to it too.
        'plugin:store|read',
        'plugin:store|write',
        'plugin:log|log',
        'plugin:app|version',
        'plugin:autostart|is_enabled',
        'vexil://window-minimize',
        'vexil://window-restore',
        'toggle-timer',
      ],
    );
    assert.deepEqual(made[0].args, { key: 'quadrantTasks', newerThan: 0 });
    assert.deepEqual(made[1].args, {
      key: 'quadrantTasks',
      generation: 1,
      text: await page.evaluate(() => localStorage.getItem('quadrantTasks')),
    });
    assert.equal(made[2].args.level, 3);
    assert.equal(made[2].args.message, 'Tasks loaded successfully');
    await waitFor(() => console.length >= 10, 'the listener lines');
    assert.deepEqual(console, [
      'Loaded saved language: en',
      'App version: 2.4.1',
      'Initializing autostart status...',
      'Autostart status from local storage: null',
      'Autostart status from plugin (no local storage): true',
      'Autostart status stored to local storage: true',
      'Final autostart value set to: true',
      'Window minimize listener registered',
      'Window restore listener registered',
      'Toggle timer listener registered',
    ]);
    assert.equal(await page.evaluate(() => localStorage.getItem('autostartEnabled')), 'true');
  });

  it('goes on past failed native steps and the page still works', async () => {
    const shell = {
      'plugin:log|log': { error: 'log refused' },
      'plugin:app|version': { error: 'no version' },
      'plugin:autostart|is_enabled': { error: 'no autostart' },
      'plugin:event|listen': { error: 'not allowed' },
    };
    const { page, console } = await browser.openMainPage({ storage, shell });
    await waitFor(() => console.length >= 9, 'the failure lines');
    assert.deepEqual(console.slice(0, 1), ['Loaded saved language: en']);
    assert.deepEqual(console.slice(1).sort(), [
      'Autostart status from local storage: null',
      'Error getting app version: no version',
      'Error initializing autostart: no autostart',
      'Error registering toggle timer listener: not allowed',
      'Error registering window minimize listener: not allowed',
      'Error registering window restore listener: not allowed',
      'Initializing autostart status...',
      'Log error: log refused',
    ]);
    await page.click('.add-task-btn');
    await page.keyboard.type('B');
    await page.keyboard.press('Enter');
    assert.deepEqual(await page.$$eval('.task-text', (els) => els.map((el) => el.textContent)), [
      'A',
      'B',
    ]);
  });

  it('ends the sequence at a failure outside the native steps and logs it', async () => {
    // Reading the stored language fails: the sequence stops before the native steps.
    const init = () => {
      const getItem = Storage.prototype.getItem;
      Storage.prototype.getItem = function (key) {
        if (key === 'appLanguage') throw new Error('storage unavailable');
        return getItem.call(this, key);
      };
    };
    const { page, console } = await browser.openMainPage({
      storage,
      shell: {},
      init,
    });
    await waitFor(() => console.length >= 1, 'the failure line');
    const all = await calls(page);
    assert.deepEqual(
      all.slice(0, 2).map((c) => c.cmd),
      ['plugin:store|read', 'plugin:store|write'],
    );
    const made = all.slice(2);
    assert.deepEqual(made, [
      {
        cmd: 'plugin:log|log',
        args: {
          level: 5,
          message: 'Error in onMounted: storage unavailable',
          location: made[0].args.location,
        },
      },
    ]);
    assert.equal(console.length, 1);
    assert.match(console[0], /^Error in onMounted: Error: storage unavailable/);
    // The tasks loaded before the failure stay usable.
    assert.deepEqual(await page.$$eval('.task-text', (els) => els.map((el) => el.textContent)), [
      'A',
    ]);
  });
});

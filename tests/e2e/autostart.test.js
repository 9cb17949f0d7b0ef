// Start at login from the real main page: the desktop's autostart entry appears and goes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, realpathSync } from 'node:fs';
import path from 'node:path';
import { program, switchToLabel, useSession } from './harness.js';

const session = useSession();

// Calls a plug-in command from the current page through the shell's page client.
const shellInvoke = `
  const [cmd, args, done] = arguments;
  window.vexilIpc.invoke(cmd, args).then(
    (value) => done({ ok: true, value }),
    (error) => done({ ok: false, error: String(error) }),
  );
`;

// The Exec form of a path: quoted when it holds a reserved character, then string-escaped.
function execQuoted(file) {
  const quoted = /[ \t\n"'\\><~|&;$*?#()`]/.test(file)
    ? `"${file.replace(/["`$\\]/g, '\\$&')}"`
    : file;
  return quoted.replace(/%/g, '%%').replace(/\\/g, '\\\\');
}

const call = (cmd) => session.driver.executeAsyncScript(shellInvoke, cmd, {});

test('enabling start at login from the main window writes the autostart entry; disabling removes it', async () => {
  await switchToLabel(session.driver, 'main');
  const entry = path.join(session.home, 'config', 'autostart', '青隼台.desktop');

  assert.deepEqual(await call('plugin:autostart|is_enabled'), { ok: true, value: false });
  assert.deepEqual(await call('plugin:autostart|enable'), { ok: true, value: null });
  const lines = readFileSync(entry, 'utf8').split('\n');
  assert.ok(lines.includes('[Desktop Entry]'), lines.join('\n'));
  assert.ok(lines.includes('Type=Application'), lines.join('\n'));
  assert.ok(lines.includes(`Exec=${execQuoted(realpathSync(program))}`), lines.join('\n'));
  assert.ok(
    !lines.some((l) => /^(Hidden=true|X-GNOME-Autostart-enabled=false)$/.test(l)),
    lines.join('\n'),
  );
  assert.deepEqual(await call('plugin:autostart|is_enabled'), { ok: true, value: true });

  assert.deepEqual(await call('plugin:autostart|disable'), { ok: true, value: null });
  assert.equal(existsSync(entry), false);
  assert.deepEqual(await call('plugin:autostart|is_enabled'), { ok: true, value: false });
  assert.deepEqual(await call('plugin:autostart|disable'), {
    ok: false,
    error: 'No such file or directory (os error 2)',
  });
});

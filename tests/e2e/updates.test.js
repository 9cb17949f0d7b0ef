// The update check and installation in the real program: the test build asks a local HTTPS
// server (run here, with a certificate authority made here) and verifies against the test key;
// a fake handler for Debian packages, registered in the test's own XDG folders, stands in for
// the system's installer. The product build's own automatic check must fail on this machine.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { execFileSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { startSession, testUpdateProgram, waitUntil } from './harness.js';
import { PACKAGE_SIZE, TEST_KEY, latest, sign, startUpdateServer } from './update_server.js';

// Writes the zip archive argv[1] holding standard input as "../evil.deb".
const ZIP_WITH_PARENT_ENTRY = `import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("../evil.deb", sys.stdin.buffer.read())`;

// A home whose desktop opens Debian packages with a script that keeps what it receives, and a
// temporary folder of its own for the updater's downloads.
function homeWithHandler() {
  const home = mkdtempSync(path.join(os.tmpdir(), 'kestrel-e2e-updates-home-'));
  for (const sub of ['data/applications', 'config', 'tmp']) {
    mkdirSync(path.join(home, sub), { recursive: true });
  }
  const handler = path.join(home, 'handler.sh');
  writeFileSync(
    handler,
    `#!/bin/sh\ncp "$1" "${home}/received.part" && mv "${home}/received.part" "${home}/received.deb"\n`,
  );
  chmodSync(handler, 0o755);
  writeFileSync(
    path.join(home, 'data/applications/fake-installer.desktop'),
    '[Desktop Entry]\nType=Application\nName=Fake installer\n' +
      `Exec=${handler} %f\nMimeType=application/vnd.debian.binary-package;\n`,
  );
  writeFileSync(
    path.join(home, 'config/mimeapps.list'),
    '[Default Applications]\napplication/vnd.debian.binary-package=fake-installer.desktop\n',
  );
  return home;
}

const received = (home) => path.join(home, 'received.deb');
const downloadsLeft = (home) =>
  readdirSync(path.join(home, 'tmp')).filter((n) => n.startsWith('vexil-update-'));

async function startTestBuild(home) {
  const session = await startSession({
    executable: testUpdateProgram,
    home,
    env: { TMPDIR: path.join(home, 'tmp') },
  });
  // The automatic check, 3 s after start, runs against whatever the server offers then.
  await session.app.out.waitFor('Check update completed', 20000);
  return session;
}

const script = (session, text) => session.driver.executeScript(text);
const statusText = (session) =>
  script(session, "return document.querySelector('.menu-update-status p')?.innerText ?? null");
const bannerShown = async (session) =>
  (await session.driver.findElements(By.css('.update-notification'))).length > 0;

async function openMenu(session) {
  if ((await session.driver.findElements(By.css('.floating-menu-dropdown'))).length === 0) {
    await session.driver.findElement(By.css('.floating-menu-btn')).click();
  }
}

async function checkFromMenu(session) {
  await openMenu(session);
  await session.driver.findElement(By.css('.floating-menu-dropdown .menu-item')).click();
  await waitUntil(
    () =>
      script(
        session,
        "return !document.querySelector('.floating-menu-dropdown .menu-item').disabled",
      ),
    'the check to end',
    20000,
  );
  return statusText(session);
}

const failed = (prefix, text) => `${prefix}${text}\n\n详细信息:\n${text}`;

// The test build's low-speed window (src/testupdate_module.cpp), in seconds.
const LOW_SPEED_WINDOW = 5;

// Every text the install button shows from now on goes to the console, which the program passes
// on, so it is kept after the program has ended.
const watchInstallButton = (session) =>
  script(
    session,
    `let last;
    new MutationObserver(() => {
      const text = document.querySelector('.install-update-btn')?.textContent.trim() ?? '(none)';
      if (text !== last) console.log('install button: ' + (last = text));
    }).observe(document.body, { subtree: true, childList: true, characterData: true });`,
  );

describe('updates', { timeout: 180000 }, () => {
  let server;
  before(async () => {
    server = await startUpdateServer();
  });
  after(() => server?.stop());

  it('the hostile server table, as the page shows it, starts nothing but the valid package', async (t) => {
    const home = homeWithHandler();
    t.after(() => rmSync(home, { recursive: true, force: true }));
    const session = await startTestBuild(home);
    t.after(() => session.stop());
    const { files } = server;
    const offer = (sig, pkgRoute) => ({ '/latest.json': latest('/pkg', sig), '/pkg': pkgRoute });
    // A signed zip whose package would unpack outside its folder.
    const evilZip = path.join(home, 'evil.zip');
    execFileSync('python3', ['-c', ZIP_WITH_PARENT_ENTRY, evilZip], {
      input: readFileSync(files.older),
    });
    const evilZipSig = sign(evilZip, TEST_KEY);

    const checks = [
      [
        'equal version',
        { '/latest.json': latest('/pkg', files.sig, { version: '1.0.0' }) },
        '当前已是最新版本',
      ],
      ['204', { '/latest.json': { status: 204 } }, '当前已是最新版本'],
      ['404', {}, failed('检查更新失败: ', 'Could not fetch a valid release JSON from the remote')],
      [
        '500',
        { '/latest.json': { ...latest('/pkg', files.sig), status: 500 } },
        failed('检查更新失败: ', 'Could not fetch a valid release JSON from the remote'),
      ],
      [
        'a manifest of 2 MiB',
        { '/latest.json': { body_size: 2 * 1024 * 1024 } },
        failed('检查更新失败: ', 'Could not fetch a valid release JSON from the remote'),
      ],
      [
        'not JSON',
        { '/latest.json': { body: '<html>hello</html>' } },
        failed('检查更新失败: ', 'Could not fetch a valid release JSON from the remote'),
      ],
      [
        'only Windows keys',
        {
          '/latest.json': latest('/pkg', files.sig, {
            keys: ['windows-x86_64-nsis', 'windows-x86_64'],
          }),
        },
        failed(
          '检查更新失败: ',
          "None of the platform keys `linux-x86_64-deb`, `linux-x86_64` was found in the manifest's `platforms` object",
        ),
      ],
    ];
    for (const [name, routes, status] of checks) {
      server.setRoutes(routes);
      assert.equal(await checkFromMenu(session), status, name);
      assert.equal(await bannerShown(session), false, name);
    }

    server.setRoutes(offer(files.sig, { body_file: files.deb }));
    assert.equal(await checkFromMenu(session), '发现新版本 1.2.0\nFaster');
    assert.equal(await bannerShown(session), true);

    const installs = [
      {
        name: 'wrong signature',
        routes: offer(files.otherSig, { body_file: files.deb }),
        status: (s) => s === failed('安装更新失败: ', 'The signature verification failed'),
        // The key id tells before the download that it cannot verify.
        requestsPackage: false,
      },
      {
        name: 'package redirected to plain http',
        routes: offer(files.sig, { redirect: 'http://127.0.0.1:{{port}}/pkg' }),
        status: (s) =>
          s.startsWith('安装更新失败: ') && s.includes('Protocol "http" not supported'),
      },
      {
        name: 'truncated download',
        routes: offer(files.sig, { body_file: files.head, content_length: PACKAGE_SIZE }),
        status: (s) =>
          s.startsWith('安装更新失败: ') &&
          s.includes('transfer closed with 500000 bytes remaining to read'),
      },
      {
        name: 'a Content-Length that stops short of the package',
        routes: offer(files.sig, { body_file: files.deb, content_length: 4096 }),
        status: (s) => s === failed('安装更新失败: ', 'The signature verification failed'),
      },
      {
        name: 'a zip entry that leaves its folder',
        routes: offer(evilZipSig, { body_file: evilZip }),
        status: (s) =>
          s ===
          failed(
            '安装更新失败: ',
            'The update archive cannot be unpacked: the entry "../evil.deb" leaves its folder',
          ),
      },
      {
        name: 'a package cut short with no Content-Length to tell',
        routes: offer(files.sig, { body_file: files.head, content_length: 'none' }),
        status: (s) => s === failed('安装更新失败: ', 'The signature verification failed'),
      },
      {
        name: 'an older version signed and offered as 1.2.0',
        routes: offer(files.olderSig, { body_file: files.older }),
        status: (s) =>
          s ===
          failed(
            '安装更新失败: ',
            'The update package holds version 0.9.0, not the offered version 1.2.0',
          ),
      },
      {
        name: "another machine's package",
        routes: offer(files.foreignArchSig, { body_file: files.foreignArch }),
        status: (s) =>
          s ===
          failed(
            '安装更新失败: ',
            "The update package is built for the arm64 architecture, not for this machine's amd64",
          ),
      },
      {
        name: "another program's package",
        routes: offer(files.otherNameSig, { body_file: files.otherName }),
        status: (s) =>
          s ===
          failed(
            '安装更新失败: ',
            'The update package is "kestrelpad-extra", not this program\'s "kestrelpad"',
          ),
      },
      {
        name: 'a download that drips 2 bytes a second',
        routes: offer(files.sig, { body_file: files.deb, chunk: 2, pace: 1 }),
        status: (s) =>
          s ===
          failed(
            '安装更新失败: ',
            `Operation too slow. Less than 1024 bytes/sec transferred the last ${LOW_SPEED_WINDOW} seconds`,
          ),
      },
      // Last, as it ends the program.
      {
        name: 'a valid package is handed over and the call left unanswered',
        routes: offer(files.sig, { body_file: files.deb }),
        handsOver: true,
      },
    ];
    for (const { name, routes, status, requestsPackage = true, handsOver = false } of installs) {
      server.setRoutes(routes);
      const requestsBefore = server.requests.length;
      await openMenu(session);
      if (handsOver) await watchInstallButton(session);
      await session.driver.findElement(By.css('.install-update-btn')).click();
      if (handsOver) {
        // The timer must not keep the test run alive once the program has ended.
        const exit = await Promise.race([
          session.app.exited,
          new Promise((resolve) => setTimeout(resolve, 30000, null).unref()),
        ]);
        assert.deepEqual(exit, { code: 0, signal: null }, name);
        await waitUntil(() => existsSync(received(home)), 'the handler to receive the package');
        assert.ok(readFileSync(received(home)).equals(server.pkg), name);
        // Never answered: the button says it is updating until the window goes.
        const shown = session.app.err.lines
          .map((l) => /CONSOLE LOG install button: (.*)$/.exec(l)?.[1])
          .filter(Boolean);
        assert.deepEqual(shown.slice(shown.indexOf('正在更新...')), ['正在更新...'], name);
        continue;
      }
      const shown = await waitUntil(
        async () => {
          const text = await statusText(session);
          return text?.startsWith('安装更新失败: ') ? text : null;
        },
        `the failure of "${name}"`,
        20000,
      );
      assert.ok(status(shown), `${name}: ${shown}`);
      assert.deepEqual(downloadsLeft(home), [], name);
      if (!requestsPackage) {
        const requested = server.requests.slice(requestsBefore);
        assert.ok(!requested.some((r) => r.includes('GET /pkg')), `${name}: ${requested}`);
      }
      // Nothing reached the handler, and the program goes on.
      assert.equal(existsSync(received(home)), false, name);
      assert.equal(session.app.exitCode, null, name);
    }
  });

  it('the banner installs: 1,000,000 bytes with the percentage rising, the handler gets the package, the program ends with 0', async (t) => {
    const home = homeWithHandler();
    t.after(() => rmSync(home, { recursive: true, force: true }));
    server.setRoutes({});
    const session = await startTestBuild(home);
    t.after(() => session.stop());

    server.setRoutes({
      '/latest.json': latest('/app.deb', server.files.sig),
      '/app.deb': { body_file: server.files.deb, chunk: 65536, pace: 0.05 },
    });
    assert.equal(await bannerShown(session), false);
    await checkFromMenu(session);
    assert.equal(await bannerShown(session), true);

    // Every status text the open menu is given goes to the console, which the program passes
    // on, so it is kept after the program has ended. Texts replaced within one task (the last
    // percentage and the install status can arrive together) are read from the old values.
    await script(
      session,
      `new MutationObserver((records) => {
        const texts = records
          .filter((r) => r.type === 'characterData' && r.target.parentElement?.matches('.menu-update-status p'))
          .map((r) => r.oldValue);
        const p = document.querySelector('.menu-update-status p');
        if (p) texts.push(p.textContent);
        for (const text of texts) {
          if (text === window.__lastStatus) continue;
          window.__lastStatus = text;
          console.log('shown status: ' + text);
        }
      }).observe(document.body, {
        subtree: true, childList: true, characterData: true, characterDataOldValue: true,
      });`,
    );
    // Clicked once it has slid into place.
    await waitUntil(
      () =>
        script(
          session,
          "return document.querySelector('.update-notification').getAnimations().length === 0",
        ),
      'the banner to settle',
    );
    await session.driver.findElement(By.css('.update-notification-btn')).click();
    await openMenu(session);

    // The timer must not keep the test run alive once the program has ended.
    const exit = await Promise.race([
      session.app.exited,
      new Promise((resolve) => setTimeout(resolve, 30000, null).unref()),
    ]);
    assert.deepEqual(exit, { code: 0, signal: null });

    const lines = session.app.err.lines;
    const percents = lines
      .map((l) => /CONSOLE LOG Download progress: (\d+)%$/.exec(l)?.[1])
      .filter(Boolean)
      .map(Number);
    assert.ok(percents.length > 3, `progress in chunks: ${percents}`);
    assert.deepEqual(
      percents,
      [...percents].sort((a, b) => a - b),
    );
    assert.equal(percents.at(-1), 100);
    const shown = lines.map((l) => /CONSOLE LOG shown status: (.*)$/.exec(l)?.[1]).filter(Boolean);
    assert.ok(
      shown.some((s) => /^正在下载更新... \d+%$/.test(s)),
      shown.join('\n'),
    );
    assert.ok(shown.includes('正在下载更新... 100%'), shown.join('\n'));
    assert.equal(shown.at(-1), '正在安装更新...');

    await waitUntil(() => existsSync(received(home)), 'the handler to receive the package', 10000);
    assert.ok(readFileSync(received(home)).equals(server.pkg));
  });
});

it('the product build checks three seconds after start, and only reaches the closed proxy', async (t) => {
  const session = await startSession();
  t.after(() => session.stop());
  await session.app.out.waitFor('Check update completed', 20000);
  await openMenu(session);
  assert.match(
    await statusText(session),
    /^检查更新失败: Failed to connect to 127\.0\.0\.1 port 1 after \d+ ms: Couldn't connect to server\n\n详细信息:\n/,
  );
});

// A local HTTPS update server for the test build of the program (kestrelpad-testupdate), with a
// certificate authority made here and packages signed with the test key; shared by the update
// tests and the screenshot script.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildDir } from './harness.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const PORT = 47813; // the test build's endpoint
export const PACKAGE_SIZE = 1_000_000;
export const TEST_KEY = path.join(root, 'tests/native/updater_test_key.key');
// A Debian package's archive header with its first member, filled up to `size` bytes.
export function debianPackage(size) {
  const head = '!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n';
  return Buffer.concat([Buffer.from(head), Buffer.alloc(size - head.length, 'x')]);
}

// Base64 of the minisign signature of `file` made with the secret key `key`.
export function sign(file, key) {
  execFileSync('minisign', ['-S', '-s', key, '-m', file, '-t', 'test release'], {
    stdio: 'ignore',
  });
  return readFileSync(`${file}.minisig`).toString('base64');
}

// The files the server sends and the server itself, on the test build's port. The certificate
// authority goes where the test build reads it.
export async function startUpdateServer() {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'kestrel-e2e-updates-'));
  const caDir = path.join(buildDir, 'testupdate');
  mkdirSync(caDir, { recursive: true });
  const sh = (script) => execFileSync('sh', ['-c', script], { cwd: dir, stdio: 'ignore' });
  sh(
    'openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes' +
      ' -keyout ca.key -out ca.pem -days 2 -subj /CN=e2e-update-ca' +
      ' && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes' +
      ' -keyout server.key -out server.csr -subj /CN=127.0.0.1' +
      " && printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext" +
      ' && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial' +
      ' -out server.pem -days 2 -extfile san.ext',
  );
  writeFileSync(path.join(caDir, 'ca.pem'), readFileSync(path.join(dir, 'ca.pem')));

  const put = (name, bytes) => (writeFileSync(path.join(dir, name), bytes), path.join(dir, name));
  const pkg = debianPackage(PACKAGE_SIZE);
  const files = {
    deb: put('app.deb', pkg),
    head: put('head.deb', pkg.subarray(0, PACKAGE_SIZE / 2)),
  };
  files.sig = sign(files.deb, TEST_KEY);
  execFileSync('minisign', ['-G', '-W', '-p', 'other.pub', '-s', 'other.key'], {
    cwd: dir,
    stdio: 'ignore',
  });
  files.otherSig = sign(put('copy.deb', pkg), path.join(dir, 'other.key'));

  const routes = path.join(dir, 'routes.json');
  writeFileSync(routes, '{}');
  const server = spawn(
    'python3',
    [
      path.join(root, 'tests/native/updater_server.py'),
      ...['--cert', path.join(dir, 'server.pem'), '--key', path.join(dir, 'server.key')],
      ...['--routes', routes, '--port', String(PORT), '--lifetime', '600'],
    ],
    { stdio: ['ignore', 'pipe', 'ignore'] },
  );
  await new Promise((resolve, reject) => {
    server.stdout.once('data', resolve);
    server.once('exit', () => reject(new Error(`the update server did not start on ${PORT}`)));
  });
  return {
    pkg,
    files,
    setRoutes: (table) => writeFileSync(routes, JSON.stringify(table)),
    stop() {
      server.kill('SIGTERM');
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// A manifest offering 1.2.0 at `pkgPath` on the server, under the platform keys given.
export function latest(
  pkgPath,
  signature,
  { version = '1.2.0', keys = ['linux-x86_64-deb'] } = {},
) {
  const platforms = Object.fromEntries(
    keys.map((key) => [key, { url: `{{origin}}${pkgPath}`, signature }]),
  );
  return { body: JSON.stringify({ version, notes: 'Faster', platforms }) };
}

// A local HTTPS update server for the test build of the program (kestrelpad-testupdate), with a
// certificate authority made here and real Debian packages signed with the test key; shared by
// the update tests and the screenshot script.
import { execFileSync, spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildDir } from './harness.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const PORT = 47813; // the test build's endpoint
// The random bytes in the offered package (which is a little larger), and the length that a
// truncated download announces.
export const PACKAGE_SIZE = 1_000_000;
export const TEST_KEY = path.join(root, 'tests/native/updater_test_key.key');

// A Debian package built by dpkg-deb in `dir`, saying in its control data that it is `name` at
// `version` for `arch`, with `payload` random bytes of data; its path.
export function buildPackage(
  dir,
  { name = 'kestrelpad', version = '1.2.0', arch = 'amd64', payload = 1000 } = {},
) {
  const base = `${name}_${version}_${arch}`;
  const tree = path.join(dir, `tree-${base}`);
  mkdirSync(path.join(tree, 'DEBIAN'), { recursive: true });
  mkdirSync(path.join(tree, 'usr/share', name), { recursive: true });
  for (const d of ['', 'DEBIAN', 'usr', 'usr/share', `usr/share/${name}`]) {
    chmodSync(path.join(tree, d), 0o755);
  }
  writeFileSync(
    path.join(tree, 'DEBIAN/control'),
    `Package: ${name}\nVersion: ${version}\nArchitecture: ${arch}\n` +
      'Maintainer: Tests <tests@example.invalid>\nDescription: a package for the update tests\n',
  );
  writeFileSync(path.join(tree, 'usr/share', name, 'payload'), randomBytes(payload));
  const file = path.join(dir, `${base}.deb`);
  execFileSync('dpkg-deb', ['--root-owner-group', '-Zgzip', '--build', tree, file], {
    stdio: 'ignore',
  });
  return file;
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
  const deb = buildPackage(dir, { payload: PACKAGE_SIZE });
  const pkg = readFileSync(deb);
  const files = {
    deb,
    head: put('head.deb', pkg.subarray(0, PACKAGE_SIZE / 2)),
    // Signed with the test key, yet not the 1.2.0 on offer.
    older: buildPackage(dir, { version: '0.9.0' }),
    foreignArch: buildPackage(dir, { arch: 'arm64' }),
    otherName: buildPackage(dir, { name: 'kestrelpad-extra' }),
  };
  files.sig = sign(files.deb, TEST_KEY);
  for (const name of ['older', 'foreignArch', 'otherName']) {
    files[`${name}Sig`] = sign(files[name], TEST_KEY);
  }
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
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  // The server logs each request's Accept header and request line on its standard error.
  const requests = [];
  let partial = '';
  server.stderr.setEncoding('utf8');
  server.stderr.on('data', (chunk) => {
    const lines = (partial + chunk).split('\n');
    partial = lines.pop();
    requests.push(...lines);
  });
  await new Promise((resolve, reject) => {
    server.stdout.once('data', resolve);
    server.once('exit', () => reject(new Error(`the update server did not start on ${PORT}`)));
  });
  return {
    pkg,
    files,
    requests,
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

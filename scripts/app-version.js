// The program's configured version, read from the identity the shell is built with, so that the
// page shows the same version before (and without) the shell's answer.
import { readFileSync } from 'node:fs';

const IDENTITY = new URL('../src/config/identity.hpp', import.meta.url);

export function appVersion() {
  const text = readFileSync(IDENTITY, 'utf8');
  const found = /\bkVersion\s*=\s*"([^"]+)"/.exec(text);
  if (!found) throw new Error(`no kVersion in ${IDENTITY.pathname}`);
  return found[1];
}

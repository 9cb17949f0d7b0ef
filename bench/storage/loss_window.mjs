// How long after a change in local storage the whole program may be killed before the change is
// lost: WebKit writes local storage to disk in batches. For each delay, a page writes a value,
// the program and all its WebKit processes are killed with SIGKILL after the delay, and a new
// start reads the value back.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startSession, waitForPages } from '../../tests/e2e/harness.js';

const delays = (process.env.DELAYS ?? '0,250,400,500,600,750,1000').split(',').map(Number);
const trials = Number(process.env.TRIALS ?? 2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function descendants(pid) {
  let children = [];
  try {
    children = execFileSync('pgrep', ['-P', String(pid)])
      .toString()
      .trim()
      .split('\n')
      .map(Number);
  } catch {
    return [];
  }
  return children.flatMap((child) => [child, ...descendants(child)]);
}

const mainPage = (session) => waitForPages(session, ['main']);

async function trial(delay) {
  const home = mkdtempSync(path.join(os.tmpdir(), 'kestrel-loss-'));
  try {
    const first = await startSession({ home });
    try {
      await mainPage(first);
      // Let start-up's own writes settle first.
      await sleep(1500);
      const tree = [first.app.pid, ...descendants(first.app.pid)];
      await first.driver.executeScript("localStorage.setItem('probe', 'written')");
      await sleep(delay);
      for (const pid of tree) process.kill(pid, 'SIGKILL');
      await first.app.exited;
    } finally {
      await first.stop();
    }
    const second = await startSession({ home });
    try {
      await mainPage(second);
      return (
        (await second.driver.executeScript("return localStorage.getItem('probe')")) === 'written'
      );
    } finally {
      await second.stop();
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

console.log('delay after the change (ms) | kept / trials');
for (const delay of delays) {
  let kept = 0;
  for (let i = 0; i < trials; i++) if (await trial(delay)) kept++;
  console.log(`${String(delay).padStart(27)} | ${kept} / ${trials}`);
}

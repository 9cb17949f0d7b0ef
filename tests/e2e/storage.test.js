import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startSession, waitForLabel } from './harness.js';

const mainPage = (session) => waitForLabel(session, 'main');

test("the main page's local storage outlives the program", { timeout: 90000 }, async (t) => {
  const home = mkdtempSync(path.join(os.tmpdir(), 'kestrel-e2e-storage-'));
  t.after(() => rmSync(home, { recursive: true, force: true }));

  const first = await startSession({ home });
  try {
    await mainPage(first);
    await first.driver.executeScript("localStorage.setItem('probe', 'kept')");
  } finally {
    await first.stop();
  }

  const second = await startSession({ home });
  try {
    await mainPage(second);
    assert.equal(await second.driver.executeScript("return localStorage.getItem('probe')"), 'kept');
  } finally {
    await second.stop();
  }
});

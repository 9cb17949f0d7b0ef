// The real program for the benchmarks: started under Xvfb and openbox by the end-to-end
// harness, with PROGRAM_ENV ("NAME=value NAME=value") added to its environment only, so that
// a comparison can vary the program's settings (JavaScriptCore's, for one) and nothing else.
import { startSession, waitForLabel } from '../../tests/e2e/harness.js';

export function programEnv(text = process.env.PROGRAM_ENV ?? '') {
  return Object.fromEntries(
    text
      .split(/\s+/)
      .filter(Boolean)
      .map((pair) => {
        const at = pair.indexOf('=');
        if (at < 1) throw new Error(`PROGRAM_ENV: "${pair}" is not NAME=value`);
        return [pair.slice(0, at), pair.slice(at + 1)];
      }),
  );
}

export async function startProgram({ env = {}, ...options } = {}) {
  const session = await startSession({ ...options, env: { ...programEnv(), ...env } });
  const { driver, app } = session;
  if (!driver) return session;
  // Page scripts of the benchmarks run for long.
  await driver.manage().setTimeouts({ script: 300000 });
  // WebDriver never answers a script whose program has ended: fail instead of waiting forever.
  const ended = app.exited.then(({ code, signal }) => {
    const last = [...app.out.lines, ...app.err.lines].slice(-10).join('\n');
    throw new Error(
      `the program ended (${signal ?? `exit code ${code}`}); its last lines:\n${last}`,
    );
  });
  ended.catch(() => {}); // nobody waits on it once the session is stopped
  for (const name of ['executeScript', 'executeAsyncScript']) {
    const call = driver[name].bind(driver);
    driver[name] = (...args) => Promise.race([call(...args), ended]);
  }
  return session;
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Switches WebDriver to the page of window `label`, waiting while the window is still coming.
export const switchToPage = (session, label, timeoutMs = 20000) =>
  waitForLabel(session, label, timeoutMs);

// Page script: `invoke(cmd, args)` through the shell's own page helper, which answers by
// promise like the page bridge does.
export const pageInvoke = `
  const invoke = (cmd, args) => window.vexilIpc.invoke(cmd, args);
`;

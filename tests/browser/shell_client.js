// The shell's page IPC client, read from the very file the shell embeds, over a scripted stand-in
// for native code, for page tests.
import { readFileSync } from 'node:fs';

const CLIENT = readFileSync(new URL('../../vexil/src/core/ipc_client.js', import.meta.url), 'utf8');

// Plays native code: records every posted message in window.__shellCalls and answers it on a
// later task from `answers[cmd]`: { value }, { error }, or 'never'; commands without an entry
// answer null.
function scriptedNative(text, ipc, answers) {
  const msg = JSON.parse(text);
  window.__shellCalls.push(msg);
  const answer = answers[msg.cmd] ?? { value: null };
  if (answer === 'never') return;
  setTimeout(() => {
    ipc.deliver(
      'error' in answer
        ? { type: 'answer', id: msg.id, ok: false, error: answer.error }
        : { type: 'answer', id: msg.id, ok: true, value: answer.value },
    );
  }, 0);
}

// A script to run before any script of the page: the stand-in behind WebKit's message handler,
// then the client installed as the shell installs it.
export function fakeShell(label, answers = {}) {
  return `(() => {
  window.__shellCalls = [];
  const answers = ${JSON.stringify(answers)};
  const native = (${scriptedNative});
  const vexil = { postMessage: (text) => native(text, window.vexilIpc, answers) };
  window.webkit = { messageHandlers: { vexil } };
})();
(() => {
${CLIENT}
installVexilIpc(${JSON.stringify(label)}, window.webkit.messageHandlers.vexil);
})();
`;
}

// Single invokes in the real program, timed on the native side: the program runs with
// ipc_trace preloaded (see ipc_trace.cpp), which timestamps in the shell's own process every
// invoke it reads and every message it hands to WebKit for a page. The floating clock's page
// sends CALLS calls of each command one after another, each as soon as the previous one is
// answered. Per call:
//   in the shell  from reading the invoke to handing WebKit the script that carries the call's
//                 answer (with the update-time copies of send_time_update joined to it, as they
//                 go to the same page in the same turn of the loop);
//   round trip    from reading the invoke to reading the next one: the shell's part, WebKit's
//                 delivery both ways and the page's own handling.
//
//   KESTREL_BUILD_DIR=build node bench/ipc/page_round_trip.mjs
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildDir } from '../../tests/e2e/harness.js';
import { pageInvoke, sleep, startProgram, switchToPage } from '../lib/program.mjs';
import { fixed, percentile, printTable } from '../lib/stats.mjs';

const CALLS = Number(process.env.CALLS ?? 2000);
const CLOCK = '可拖动番茄钟';

const COMMANDS = [
  ['greet', { name: 'b' }, 'greet (answered on the event loop)'],
  ['send_time_complete', { taskName: 'b', pomodoroCount: 1 }, 'send_time_complete (worker pool)'],
  [
    'send_time_update',
    { timeLeft: 1499, isRunning: true },
    'send_time_update (worker pool, 5 copies)',
  ],
];

// Runs the phases in the page. A greet whose name starts with "phase:" marks where each phase
// begins in the trace. The timer pages do not listen yet: the page listens to update-time itself
// (with a handler number the page never uses), so that each send_time_update sends its five copies.
const calls = `
  const [phases, done] = arguments;
  ${pageInvoke}
  (async () => {
    await invoke('plugin:event|listen', { event: 'update-time', handler: 8100001 });
    for (const [name, cmd, args, count] of phases) {
      await invoke('greet', { name: 'phase:' + name });
      for (let i = 0; i < count; i++) await invoke(cmd, args);
    }
    await invoke('greet', { name: 'phase:end' });
    done(null);
  })().catch((err) => done(String(err)));
`;

// The trace as calls: each invoke with the messages handed to WebKit before the next one.
function callsByPhase(text) {
  const phases = new Map();
  let current = null;
  let call = null;
  for (const line of text.split('\n')) {
    const match = /^(\d+) ([IO]) (.*)$/.exec(line);
    if (!match) continue;
    const [, ns, kind, rest] = match;
    const at = Number(ns) / 1e6;
    if (kind === 'O') {
      if (call) call.out.push(at);
      continue;
    }
    const phase = /"name":"phase:([^"]+)"/.exec(rest);
    if (call) call.next = at;
    if (phase) {
      current = phase[1];
      phases.set(current, []);
      call = null;
    } else {
      call = { at, out: [], next: null };
      phases.get(current)?.push(call);
    }
  }
  return phases;
}

const work = mkdtempSync(path.join(os.tmpdir(), 'kestrel-ipc-bench-'));
const tracePath = path.join(work, 'trace.txt');
const session = await startProgram({
  env: {
    LD_PRELOAD: path.join(buildDir, 'bench/ipc/libipc_trace.so'),
    VEXIL_IPC_TRACE: tracePath,
  },
});
try {
  await switchToPage(session, CLOCK);
  const phases = [['warm-up', 'greet', { name: 'w' }, 300]];
  for (const [cmd, args] of COMMANDS) phases.push([cmd, cmd, args, CALLS]);
  const failed = await session.driver.executeAsyncScript(calls, phases);
  if (failed) throw new Error(`the page's calls failed: ${failed}`);
  await sleep(300); // the trace reaches its file every 50 ms
  const traced = callsByPhase(readFileSync(tracePath, 'utf8'));
  const rows = [];
  for (const [cmd, , title] of COMMANDS) {
    const list = (traced.get(cmd) ?? []).filter((c) => c.out.length > 0 && c.next !== null);
    if (list.length < CALLS * 0.9) {
      throw new Error(`the trace holds ${list.length} of ${CALLS} ${cmd} calls`);
    }
    const shell = list.map((c) => (c.out.at(-1) - c.at) * 1000);
    const trip = list.map((c) => (c.next - c.at) * 1000);
    rows.push([
      title,
      fixed(percentile(shell, 50)),
      fixed(percentile(shell, 99)),
      fixed(percentile(trip, 50)),
      fixed(percentile(trip, 99)),
      String(
        percentile(
          list.map((c) => c.out.length),
          50,
        ),
      ),
    ]);
  }
  console.log(
    `ipc in the real program: ${CALLS} single calls each from the floating clock's page, timed in the shell`,
  );
  printTable(
    ['command', 'shell p50 us', 'p99 us', 'round trip p50 us', 'p99 us', 'scripts out'],
    rows,
  );
} finally {
  await session.stop();
  rmSync(work, { recursive: true, force: true });
}

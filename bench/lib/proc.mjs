// The program's process tree as the kernel reports it in /proc: which processes belong to it,
// how much processor time and how many context switches they used, and their memory.
import { readFileSync, readdirSync } from 'node:fs';

const read = (file) => {
  try {
    return readFileSync(file, 'utf8');
  } catch {
    return null; // the process or thread ended meanwhile
  }
};

// Fields of /proc/PID/stat after the name, which may hold blanks and parentheses: [0] state,
// [1] ppid, ...
function statFields(pid) {
  const text = read(`/proc/${pid}/stat`);
  if (text === null) return null;
  return text.slice(text.lastIndexOf(')') + 2).split(' ');
}

export const commandName = (pid) => (read(`/proc/${pid}/comm`) ?? '').trim();

function allProcesses() {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .map(Number);
}

// `root` and every process below it.
export function processTree(root) {
  const children = new Map();
  for (const pid of allProcesses()) {
    const fields = statFields(pid);
    if (!fields || fields[0] === 'Z') continue;
    const ppid = Number(fields[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(pid);
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) tree.push(...(children.get(tree[i]) ?? []));
  return tree;
}

// WebKit processes alive outside `tree`: they map the same library pages, which then stop
// counting as private to the tree (its USS reads low; its PSS a little low).
export function foreignWebKit(tree) {
  const own = new Set(tree);
  return allProcesses().filter((pid) => {
    if (own.has(pid) || !commandName(pid).startsWith('WebKit')) return false;
    const fields = statFields(pid);
    return fields !== null && fields[0] !== 'Z';
  }).length;
}

// Processor time (ns, from schedstat) and context switches of each live thread of the tree:
// voluntary ones (the thread went to sleep, so each is followed by one wake-up) and involuntary
// ones (the thread was still runnable when the scheduler gave its processor to another).
function sample(tree) {
  const threads = new Map();
  for (const pid of tree) {
    const command = commandName(pid);
    let tids = [];
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tids) {
      const status = read(`/proc/${pid}/task/${tid}/status`);
      const schedstat = read(`/proc/${pid}/task/${tid}/schedstat`);
      if (status === null || schedstat === null) continue;
      const count = (key) => Number(new RegExp(`^${key}:\\s+(\\d+)`, 'm').exec(status)?.[1] ?? 0);
      threads.set(`${pid}/${tid}`, {
        pid,
        name: `${command}: ${(read(`/proc/${pid}/task/${tid}/comm`) ?? '').trim()}`,
        cpuNs: Number(schedstat.split(' ')[0]),
        woke: count('voluntary_ctxt_switches'),
        preempted: count('nonvoluntary_ctxt_switches'),
      });
    }
  }
  return { at: performance.now(), threads };
}

// Watches the tree below `root` for `seconds`: per process and in total, processor time in ms
// per second, wake-ups per second (voluntary context switches), preemptions per second
// (involuntary ones: no wake-up, but a sign of how busy the processors were) and the thread
// count at the end; `byThread` sums the same per thread name ("process: thread"), to
// show who wakes. Both are summed per thread once a second, so that a thread that ends
// meanwhile loses at most its last second.
export async function treeUsage(root, seconds) {
  const first = sample(processTree(root));
  let last = first;
  const sums = new Map();
  const named = new Map();
  let endedThreads = 0;
  for (let s = 0; s < seconds; s++) {
    await new Promise((r) => setTimeout(r, first.at + (s + 1) * 1000 - performance.now()));
    const now = sample(processTree(root));
    for (const [key, thread] of now.threads) {
      const before = last.threads.get(key) ?? { cpuNs: 0, woke: 0, preempted: 0 };
      for (const [map, key] of [
        [sums, thread.pid],
        [named, thread.name],
      ]) {
        const sum = map.get(key) ?? { cpuNs: 0, woke: 0, preempted: 0 };
        sum.cpuNs += thread.cpuNs - before.cpuNs;
        sum.woke += thread.woke - before.woke;
        sum.preempted += thread.preempted - before.preempted;
        map.set(key, sum);
      }
    }
    endedThreads += [...last.threads.keys()].filter((k) => !now.threads.has(k)).length;
    last = now;
  }
  const elapsed = (last.at - first.at) / 1000;
  const threads = [...last.threads.values()];
  const rates = (sum) => ({
    cpuMsPerS: sum.cpuNs / 1e6 / elapsed,
    wakeupsPerS: sum.woke / elapsed,
    preemptionsPerS: sum.preempted / elapsed,
  });
  const perProcess = [...sums].map(([pid, sum]) => ({
    name: commandName(pid),
    ...rates(sum),
    threads: threads.filter((t) => t.pid === pid).length,
  }));
  const total = {
    name: 'whole tree',
    cpuMsPerS: 0,
    wakeupsPerS: 0,
    preemptionsPerS: 0,
    threads: 0,
  };
  for (const e of perProcess) {
    for (const key of ['cpuMsPerS', 'wakeupsPerS', 'preemptionsPerS', 'threads']) {
      total[key] += e[key];
    }
  }
  const byThread = [...named]
    .map(([name, sum]) => ({ name, ...rates(sum) }))
    .sort((a, b) => b.wakeupsPerS - a.wakeupsPerS);
  return { seconds: elapsed, total, perProcess, byThread, endedThreads };
}

// Memory of the tree in KiB, summed from smaps_rollup: USS (Private_Clean + Private_Dirty),
// PSS (the private pages plus each shared page divided among the processes that map it) and
// Private_Dirty alone, which no other process can lower.
export function treeMemory(tree) {
  const total = { ussKib: 0, pssKib: 0, dirtyKib: 0 };
  for (const pid of tree) {
    const text = read(`/proc/${pid}/smaps_rollup`);
    if (text === null) continue;
    const kib = (key) => Number(new RegExp(`^${key}:\\s+(\\d+)`, 'm').exec(text)?.[1] ?? 0);
    total.ussKib += kib('Private_Clean') + kib('Private_Dirty');
    total.pssKib += kib('Pss');
    total.dirtyKib += kib('Private_Dirty');
  }
  return total;
}

// Prints the table of bench/jsc/compare.sh from the figures each setting's rounds recorded:
// every figure is the median over the rounds.
//   node bench/jsc/table.mjs WORK_DIR N...
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fixed, median, printTable } from '../lib/stats.mjs';

const [work, ...numbers] = process.argv.slice(2);

// The member-wise median of records of the same shape; counts are summed instead.
function combine(records) {
  const first = records[0];
  if (typeof first === 'number') return median(records);
  if (typeof first !== 'object' || first === null) return first;
  return Object.fromEntries(
    Object.keys(first).map((key) => {
      const values = records.map((r) => r[key]).filter((v) => v !== undefined && v !== null);
      if (key === 'contaminated') return [key, values.reduce((a, b) => a + b, 0)];
      return [key, values.length ? combine(values) : null];
    }),
  );
}

function figures(n) {
  const file = path.join(work, `${n}.jsonl`);
  const lines = existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];
  const byBench = new Map();
  for (const record of lines.map((line) => JSON.parse(line))) {
    byBench.set(record.bench, [...(byBench.get(record.bench) ?? []), record]);
  }
  return Object.fromEntries([...byBench].map(([bench, records]) => [bench, combine(records)]));
}

const rows = [];
let contaminated = 0;
for (const n of numbers) {
  if (!existsSync(path.join(work, `${n}.name`))) continue;
  const name = readFileSync(path.join(work, `${n}.name`), 'utf8').trim();
  const { startup, pages, idle } = figures(n);
  const year = pages?.sets?.year;
  const largest = pages?.sets?.largest;
  contaminated += (startup?.contaminated ?? 0) + (pages?.contaminated ?? 0);
  rows.push([
    `${n}. ${name}`,
    startup ? fixed(startup.startMs / startup.floorStartMs, 2) : '-',
    startup
      ? `${fixed(startup.ussKib / 1024, 0)} (${fixed(startup.ussKib / startup.floorUssKib, 2)})`
      : '-',
    startup ? fixed(startup.dirtyKib / 1024, 1) : '-',
    year ? `${fixed(year.paint, 0)} / ${fixed(year.render)} / ${fixed(year.save)}` : '-',
    largest
      ? `${fixed(largest.paint, 0)} / ${fixed(largest.render)} / ${fixed(largest.save)}`
      : '-',
    largest ? `${fixed(largest.ussMib, 0)} / ${fixed(largest.dirtyMib, 0)}` : '-',
    idle ? `${fixed(idle.idle.cpuMsPerS, 2)} / ${fixed(idle.idle.wakeupsPerS, 1)}` : '-',
    idle ? `${fixed(idle.stream.cpuMsPerS, 2)} / ${fixed(idle.stream.wakeupsPerS, 1)}` : '-',
    idle ? String(idle.stream.threads) : '-',
    idle?.minimised
      ? `${fixed(idle.minimised.cpuMsPerS, 2)} / ${fixed(idle.minimised.wakeupsPerS, 1)}`
      : '-',
  ]);
}
console.log(
  'JavaScriptCore settings on the whole workload (medians over the rounds; ratios against the floor program)',
);
printTable(
  [
    'setting',
    'start ratio',
    'USS MiB (ratio)',
    'of it dirty',
    'year: paint / tick / save ms',
    '1000 tasks: paint / tick / save ms',
    'USS / dirty with 1000',
    'idle cpu ms/s / wakeups/s',
    '1 Hz cpu ms/s / wakeups/s',
    'threads',
    'running, minimised cpu ms/s / wakeups/s',
  ],
  rows,
);
if (contaminated) {
  console.log(
    `(other WebKit processes were alive during ${contaminated} runs: memory figures read low)`,
  );
}

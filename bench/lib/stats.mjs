// Order statistics, a plain text table and a figures file for the benchmarks' output.
import { appendFileSync } from 'node:fs';

// The value below which `p` percent of the values lie (nearest rank).
export function percentile(values, p) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const rank = Math.ceil((p / 100) * sorted.length);
  return sorted[Math.min(sorted.length - 1, Math.max(0, rank - 1))];
}

// The middle value, or the mean of the two middle ones.
export function median(values) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const half = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
}

// Prints rows of cells under a header row: the first column left-aligned, the figures right.
export function printTable(header, rows) {
  const all = [header, ...rows].map((row) => row.map((cell) => String(cell)));
  const widths = header.map((_, i) => Math.max(...all.map((row) => row[i].length)));
  for (const [n, row] of all.entries()) {
    const cells = row.map((cell, i) =>
      i === 0 ? cell.padEnd(widths[i]) : cell.padStart(widths[i]),
    );
    console.log(`  ${cells.join('  ')}`.trimEnd());
    if (n === 0) console.log(`  ${widths.map((w) => '-'.repeat(w)).join('  ')}`);
  }
}

export const fixed = (value, digits = 1) => (Number.isFinite(value) ? value.toFixed(digits) : '-');

// Appends one benchmark's figures as a JSON line to the file BENCH_JSON names, for scripts
// that compare runs (bench/jsc/compare.sh); nothing without it.
export function recordFigures(bench, figures) {
  if (process.env.BENCH_JSON) {
    appendFileSync(process.env.BENCH_JSON, `${JSON.stringify({ bench, ...figures })}\n`);
  }
}

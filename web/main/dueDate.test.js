import { describe, expect, it } from 'vitest';
import { formatDueDate, isExpired, isExpiringSoon } from './dueDate.js';

// Local time, as a date-and-time field writes it.
const field = (d) => {
  const p = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}`;
};
const now = new Date(2026, 3, 14, 12, 0).getTime();
const at = (minutes) => field(new Date(now + minutes * 60000));

describe('due-date marks', () => {
  it.each([
    ['none', null, false, false],
    ['cleared', '', false, false],
    ['due now', at(0), false, false],
    ['in 1 minute', at(1), true, false],
    ['in 30 minutes', at(30), true, false],
    ['in exactly 24 hours', at(24 * 60), true, false],
    ['in 24 hours and 1 minute', at(24 * 60 + 1), false, false],
    ['in two days', at(48 * 60), false, false],
    ['an hour ago', at(-60), false, true],
    ['not a date', 'soon', false, false],
  ])('%s', (_, dueDate, expiring, expired) => {
    expect(isExpiringSoon({ dueDate }, now)).toBe(expiring);
    expect(isExpired({ dueDate }, now)).toBe(expired);
  });
});

describe('formatDueDate', () => {
  it.each([
    [null, ''],
    ['', ''],
    ['2026-04-14T09:05', '04-14 09:05'],
    ['2026-12-31T23:59', '12-31 23:59'],
    ['2026-01-02T00:00', '01-02 00:00'],
  ])('%s gives "%s"', (value, shown) => {
    expect(formatDueDate(value)).toBe(shown);
  });

  it('shows an archive time in local time', () => {
    const local = new Date(2026, 6, 3, 7, 8);
    expect(formatDueDate(local.toISOString())).toBe('07-03 07:08');
  });
});

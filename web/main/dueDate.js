// Due-date marks and the short date shown on tasks and archive entries. `dueDate` holds a
// date-and-time field's value ("2026-04-14T09:30"), which reads as local time.

const HOUR_MS = 3600 * 1000;

function dueTime(task) {
  return task.dueDate ? new Date(task.dueDate).getTime() : NaN;
}

// Due within the next 24 hours (but not yet due).
export function isExpiringSoon(task, nowMs = Date.now()) {
  const hours = (dueTime(task) - nowMs) / HOUR_MS;
  return hours > 0 && hours <= 24;
}

export function isExpired(task, nowMs = Date.now()) {
  return dueTime(task) < nowMs;
}

const two = (n) => String(n).padStart(2, '0');

// "MM-DD HH:mm" in local time; the year is left out. Text that is no date shows as it is.
export function formatDueDate(value) {
  if (!value) return '';
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return String(value);
  return `${two(date.getMonth() + 1)}-${two(date.getDate())} ${two(date.getHours())}:${two(date.getMinutes())}`;
}

export const formatArchivedDate = formatDueDate;

// Whole seconds as minutes:seconds, each at least two digits (1500 → "25:00").
export function formatTime(seconds) {
  const minutes = String(Math.floor(seconds / 60)).padStart(2, '0');
  return `${minutes}:${String(seconds % 60).padStart(2, '0')}`;
}

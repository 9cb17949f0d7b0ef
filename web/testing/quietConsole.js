import { afterEach, beforeEach, vi } from 'vitest';

// For a test file of timer code: fake timers, and the console's log and error lines kept in
// spies (`spies.log`, `spies.error`) instead of printed.
export function useFakeTimersAndQuietConsole() {
  const spies = {};
  beforeEach(() => {
    vi.useFakeTimers();
    spies.log = vi.spyOn(console, 'log').mockImplementation(() => {});
    spies.error = vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });
  return spies;
}

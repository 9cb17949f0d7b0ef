import { inject } from 'vue';

// The key under which a page's entry provides the shell (see createShell in the bridge) to its
// whole component tree.
export const SHELL = Symbol('shell');

// The page's shell, for its root component to hand to its composables.
export function useShell() {
  const shell = inject(SHELL, null);
  if (!shell) throw new Error('no shell was provided to this page');
  return shell;
}

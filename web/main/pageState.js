import { inject } from 'vue';

// The key under which the main page's root provides its state to the components that draw it:
// one plain object of what its composables return, grouped by composable (see App.vue). A
// component takes the groups it draws, and its drawing then depends on the refs it reads alone.
export const PAGE = Symbol('main page');

export function usePage() {
  const page = inject(PAGE, null);
  if (!page) throw new Error('the main page state was not provided');
  return page;
}

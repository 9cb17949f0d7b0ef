import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { ref } from 'vue';
import FloatingMenu from './FloatingMenu.vue';
import { i18n } from './messages.js';
import { PAGE } from './pageState.js';
import { AUTOSTART_KEY, useAutostart } from './useAutostart.js';
import { useUpdates } from './useUpdates.js';
import { fakeShell } from '../testing/fakeShell.js';

// The open menu, drawn from a page whose start-at-login switch is the page's own, over a shell
// whose system reports start at login off.
function openMenu(shellOptions) {
  const shell = fakeShell({ answers: { 'autostart.isEnabled': () => false }, ...shellOptions });
  const storage = new Map([[AUTOSTART_KEY, 'false']]);
  const autostart = useAutostart({
    shell,
    storage: { getItem: (key) => storage.get(key) ?? null, setItem: (k, v) => storage.set(k, v) },
  });
  const page = {
    menu: { isMenuOpen: ref(true), toggleMenu() {}, showAbout() {}, showHelp() {} },
    language: { locale: ref('zh'), setLanguage() {} },
    autostart,
    updates: useUpdates({ shell }),
    floating: { openFloatingWindow() {} },
  };
  const wrapper = mount(FloatingMenu, { global: { plugins: [i18n], provide: { [PAGE]: page } } });
  return { wrapper, autostart };
}

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('the start-at-login switch', () => {
  it.each([
    { case: 'a switch that goes through', shell: {}, shown: true },
    { case: 'a switch the system refuses', shell: { failing: ['autostart.enable'] }, shown: false },
    { case: 'outside the shell', shell: { inShell: false }, shown: false },
  ])('shows the page’s state once it is through: $case', async ({ shell, shown }) => {
    const { wrapper, autostart } = openMenu(shell);
    const box = wrapper.find('.switch input');
    expect(box.element.checked).toBe(false);
    await box.setValue(true);
    await flushPromises();
    expect([autostart.isAutostartEnabled.value, box.element.checked]).toEqual([shown, shown]);
  });
});

import { ref } from 'vue';

export const AUTOSTART_KEY = 'autostartEnabled';

// Start at login. The choice stored in local storage wins over what the system reports: at
// every start it is applied again, so a change made elsewhere lasts only until the next start.
// The system is asked through the `shell`'s autostart service; outside the shell nothing is
// read, stored or switched.
export function useAutostart({ shell, storage = window.localStorage }) {
  const service = shell.autostart;
  const isAutostartEnabled = ref(false);

  async function initAutostart() {
    if (!shell.isInShell()) return;
    try {
      console.log('Initializing autostart status...');
      const stored = storage.getItem(AUTOSTART_KEY);
      console.log('Autostart status from local storage:', stored);
      if (stored !== null) {
        const wanted = stored === 'true';
        console.log('Using stored autostart status:', wanted);
        isAutostartEnabled.value = wanted;
        const actual = await service.isEnabled();
        console.log('Autostart status from plugin:', actual);
        if (actual !== wanted) {
          console.log('Updating plugin autostart status to match local storage');
          await (wanted ? service.enable() : service.disable());
        }
      } else {
        const actual = (await service.isEnabled()) === true;
        console.log('Autostart status from plugin (no local storage):', actual);
        isAutostartEnabled.value = actual;
        storage.setItem(AUTOSTART_KEY, String(actual));
        console.log('Autostart status stored to local storage:', actual);
      }
      console.log('Final autostart value set to:', isAutostartEnabled.value);
    } catch (err) {
      console.error('Error initializing autostart:', err);
      const stored = storage.getItem(AUTOSTART_KEY);
      if (stored !== null) {
        isAutostartEnabled.value = stored === 'true';
        console.log('Fell back to local storage autostart status:', isAutostartEnabled.value);
      }
    }
  }

  // The switch's change. The new state comes from the page's own state, never from the
  // checkbox; a change that fails, or that cannot be made outside the shell, leaves it as it was.
  async function toggleAutostart() {
    if (shell.isInShell()) {
      try {
        console.log('Toggling autostart from:', isAutostartEnabled.value);
        const next = !isAutostartEnabled.value;
        if (next) {
          await service.enable();
          console.log('Autostart enabled');
        } else {
          await service.disable();
          console.log('Autostart disabled');
        }
        isAutostartEnabled.value = next;
        storage.setItem(AUTOSTART_KEY, String(next));
        console.log('Autostart status stored in local storage:', next);
        const verified = await service.isEnabled();
        console.log('Verified autostart status:', verified);
      } catch (err) {
        console.error('Error toggling autostart:', err);
      }
    }
  }

  return { isAutostartEnabled, initAutostart, toggleAutostart };
}

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AUTOSTART_KEY, useAutostart } from './useAutostart.js';

const boom = new Error('boom');

// The start-at-login service as the shell answers it: `on` is what the system reports; an
// operation named in `fails` (which a test may add to later) rejects with `boom`. Calls are kept
// in order.
function fakeService({ on = false, fails = [] } = {}) {
  fails = [...fails];
  const calls = [];
  const op = (name, answer) => async () => {
    calls.push(name);
    if (fails.includes(name)) throw boom;
    return answer();
  };
  return {
    calls,
    fails,
    isEnabled: op('is_enabled', () => on),
    enable: op('enable', () => ((on = true), null)),
    disable: op('disable', () => ((on = false), null)),
  };
}

function storageWith(value) {
  const items = new Map(value === undefined ? [] : [[AUTOSTART_KEY, value]]);
  return {
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: (key, v) => items.set(key, String(v)),
  };
}

let lines;
beforeEach(() => {
  lines = [];
  const keep =
    (level) =>
    (...args) =>
      lines.push(`${level}${args.map(String).join(' ')}`);
  vi.spyOn(console, 'log').mockImplementation(keep(''));
  vi.spyOn(console, 'error').mockImplementation(keep('error: '));
});
afterEach(() => vi.restoreAllMocks());

function setUp({ stored, on, fails, inShell = true }) {
  const service = fakeService({ on, fails });
  const storage = storageWith(stored);
  const autostart = useAutostart({ service, storage, inShell: () => inShell });
  return { service, storage, autostart };
}

const START = ['Initializing autostart status...'];
const fromStorage = (v) => `Autostart status from local storage: ${v}`;

describe('initAutostart', () => {
  it.each([
    {
      name: 'nothing stored: takes and stores the system state (off)',
      stored: undefined,
      on: false,
      calls: ['is_enabled'],
      state: false,
      after: 'false',
      log: [
        fromStorage(null),
        'Autostart status from plugin (no local storage): false',
        'Autostart status stored to local storage: false',
        'Final autostart value set to: false',
      ],
    },
    {
      name: 'nothing stored: takes and stores the system state (on)',
      stored: undefined,
      on: true,
      calls: ['is_enabled'],
      state: true,
      after: 'true',
      log: [
        fromStorage(null),
        'Autostart status from plugin (no local storage): true',
        'Autostart status stored to local storage: true',
        'Final autostart value set to: true',
      ],
    },
    {
      name: 'stored "true", system off: enables',
      stored: 'true',
      on: false,
      calls: ['is_enabled', 'enable'],
      state: true,
      after: 'true',
      log: [
        fromStorage('true'),
        'Using stored autostart status: true',
        'Autostart status from plugin: false',
        'Updating plugin autostart status to match local storage',
        'Final autostart value set to: true',
      ],
    },
    {
      name: 'stored "true", system on: leaves it',
      stored: 'true',
      on: true,
      calls: ['is_enabled'],
      state: true,
      after: 'true',
      log: [
        fromStorage('true'),
        'Using stored autostart status: true',
        'Autostart status from plugin: true',
        'Final autostart value set to: true',
      ],
    },
    {
      name: 'stored "false", system on: disables',
      stored: 'false',
      on: true,
      calls: ['is_enabled', 'disable'],
      state: false,
      after: 'false',
      log: [
        fromStorage('false'),
        'Using stored autostart status: false',
        'Autostart status from plugin: true',
        'Updating plugin autostart status to match local storage',
        'Final autostart value set to: false',
      ],
    },
    {
      name: 'stored other text, system on: counts as off, disables, keeps the text',
      stored: 'yes',
      on: true,
      calls: ['is_enabled', 'disable'],
      state: false,
      after: 'yes',
      log: [
        fromStorage('yes'),
        'Using stored autostart status: false',
        'Autostart status from plugin: true',
        'Updating plugin autostart status to match local storage',
        'Final autostart value set to: false',
      ],
    },
    {
      name: 'stored "false", system off: leaves it',
      stored: 'false',
      on: false,
      calls: ['is_enabled'],
      state: false,
      after: 'false',
      log: [
        fromStorage('false'),
        'Using stored autostart status: false',
        'Autostart status from plugin: false',
        'Final autostart value set to: false',
      ],
    },
    {
      name: 'stored "true", query fails: falls back to the stored choice',
      stored: 'true',
      on: false,
      fails: ['is_enabled'],
      calls: ['is_enabled'],
      state: true,
      after: 'true',
      log: [
        fromStorage('true'),
        'Using stored autostart status: true',
        `error: Error initializing autostart: ${boom}`,
        'Fell back to local storage autostart status: true',
      ],
    },
    {
      name: 'stored "true", enable fails: falls back to the stored choice',
      stored: 'true',
      on: false,
      fails: ['enable'],
      calls: ['is_enabled', 'enable'],
      state: true,
      after: 'true',
      log: [
        fromStorage('true'),
        'Using stored autostart status: true',
        'Autostart status from plugin: false',
        'Updating plugin autostart status to match local storage',
        `error: Error initializing autostart: ${boom}`,
        'Fell back to local storage autostart status: true',
      ],
    },
    {
      name: 'stored "false", disable fails: falls back to the stored choice',
      stored: 'false',
      on: true,
      fails: ['disable'],
      calls: ['is_enabled', 'disable'],
      state: false,
      after: 'false',
      log: [
        fromStorage('false'),
        'Using stored autostart status: false',
        'Autostart status from plugin: true',
        'Updating plugin autostart status to match local storage',
        `error: Error initializing autostart: ${boom}`,
        'Fell back to local storage autostart status: false',
      ],
    },
    {
      name: 'nothing stored, query fails: stays off and stores nothing',
      stored: undefined,
      on: true,
      fails: ['is_enabled'],
      calls: ['is_enabled'],
      state: false,
      after: null,
      log: [fromStorage(null), `error: Error initializing autostart: ${boom}`],
    },
  ])('$name', async ({ stored, on, fails, calls, state, after, log }) => {
    const { service, storage, autostart } = setUp({ stored, on, fails });
    await autostart.initAutostart();
    expect(service.calls).toEqual(calls);
    expect(autostart.isAutostartEnabled.value).toBe(state);
    expect(storage.getItem(AUTOSTART_KEY)).toBe(after);
    expect(lines).toEqual([...START, ...log]);
  });

  it('does nothing outside the shell', async () => {
    const { service, storage, autostart } = setUp({ stored: 'true', inShell: false });
    await autostart.initAutostart();
    expect([service.calls, lines, autostart.isAutostartEnabled.value]).toEqual([[], [], false]);
    expect(storage.getItem(AUTOSTART_KEY)).toBe('true');
  });
});

describe('toggleAutostart', () => {
  // The checkbox as the user left it: already showing the opposite of the page's state.
  const clicked = (autostart) => ({ checked: !autostart.isAutostartEnabled.value });

  it('two toggles in a row enable and disable, each verified, and end where they began', async () => {
    const { service, storage, autostart } = setUp({ stored: 'false', on: false });
    await autostart.initAutostart();
    service.calls.length = 0;
    lines.length = 0;

    const first = clicked(autostart);
    await autostart.toggleAutostart(first);
    expect([autostart.isAutostartEnabled.value, storage.getItem(AUTOSTART_KEY)]).toEqual([
      true,
      'true',
    ]);
    expect(first.checked).toBe(true);
    await autostart.toggleAutostart(clicked(autostart));

    expect(service.calls).toEqual(['enable', 'is_enabled', 'disable', 'is_enabled']);
    expect([autostart.isAutostartEnabled.value, storage.getItem(AUTOSTART_KEY)]).toEqual([
      false,
      'false',
    ]);
    expect(lines).toEqual([
      'Toggling autostart from: false',
      'Autostart enabled',
      'Autostart status stored in local storage: true',
      'Verified autostart status: true',
      'Toggling autostart from: true',
      'Autostart disabled',
      'Autostart status stored in local storage: false',
      'Verified autostart status: false',
    ]);
  });

  it.each([
    // A failed switch changes nothing and the checkbox is set back.
    { fails: 'enable', stored: 'false', state: false, after: 'false', calls: ['enable'] },
    { fails: 'disable', stored: 'true', state: true, after: 'true', calls: ['disable'] },
    // A failed check afterwards is only reported: the switch itself went through.
    { fails: 'is_enabled', stored: 'false', state: true, after: 'true', calls: ['enable'] },
  ])('$fails failing leaves the state $state', async ({ fails, stored, state, after, calls }) => {
    const { service, storage, autostart } = setUp({ stored, on: stored === 'true' });
    await autostart.initAutostart();
    service.calls.length = 0;
    lines.length = 0;
    service.fails.push(fails);

    const view = clicked(autostart);
    await autostart.toggleAutostart(view);
    expect(service.calls).toEqual(fails === 'is_enabled' ? [...calls, 'is_enabled'] : calls);
    expect(autostart.isAutostartEnabled.value).toBe(state);
    expect(storage.getItem(AUTOSTART_KEY)).toBe(after);
    expect(view.checked).toBe(state);
    expect(lines.at(-1)).toBe(`error: Error toggling autostart: ${boom}`);
  });

  it('outside the shell only sets the checkbox back', async () => {
    const { service, storage, autostart } = setUp({ inShell: false });
    const view = clicked(autostart);
    await autostart.toggleAutostart(view);
    expect([service.calls, lines, view.checked]).toEqual([[], [], false]);
    expect(storage.getItem(AUTOSTART_KEY)).toBe(null);
  });
});

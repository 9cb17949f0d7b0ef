import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AUTOSTART_KEY, useAutostart } from './useAutostart.js';
import { fakeShell } from '../testing/fakeShell.js';

const boom = new Error('boom');

// The shell with its start-at-login service: `on` is what the system reports; an operation
// named in `fails` (which a test may add to later) rejects with `boom`. `calls()` are the
// operations asked for, in order.
function fakeService({ on = false, fails = [], inShell = true } = {}) {
  fails = [...fails];
  const op = (name, answer) => () => {
    if (fails.includes(name)) throw boom;
    return answer();
  };
  const shell = fakeShell({
    inShell,
    answers: {
      'autostart.isEnabled': op('isEnabled', () => on),
      'autostart.enable': op('enable', () => ((on = true), null)),
      'autostart.disable': op('disable', () => ((on = false), null)),
    },
  });
  return {
    shell,
    fails,
    calls: () => shell.calls.map(([name]) => name.replace('autostart.', '')),
    forget: () => (shell.calls.length = 0),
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
  const service = fakeService({ on, fails, inShell });
  const storage = storageWith(stored);
  const autostart = useAutostart({ shell: service.shell, storage });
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
      calls: ['isEnabled'],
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
      calls: ['isEnabled'],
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
      calls: ['isEnabled', 'enable'],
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
      calls: ['isEnabled'],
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
      calls: ['isEnabled', 'disable'],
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
      calls: ['isEnabled', 'disable'],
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
      calls: ['isEnabled'],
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
      fails: ['isEnabled'],
      calls: ['isEnabled'],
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
      calls: ['isEnabled', 'enable'],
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
      calls: ['isEnabled', 'disable'],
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
      fails: ['isEnabled'],
      calls: ['isEnabled'],
      state: false,
      after: null,
      log: [fromStorage(null), `error: Error initializing autostart: ${boom}`],
    },
  ])('$name', async ({ stored, on, fails, calls, state, after, log }) => {
    const { service, storage, autostart } = setUp({ stored, on, fails });
    await autostart.initAutostart();
    expect(service.calls()).toEqual(calls);
    expect(autostart.isAutostartEnabled.value).toBe(state);
    expect(storage.getItem(AUTOSTART_KEY)).toBe(after);
    expect(lines).toEqual([...START, ...log]);
  });

  it('does nothing outside the shell', async () => {
    const { service, storage, autostart } = setUp({ stored: 'true', inShell: false });
    await autostart.initAutostart();
    expect([service.calls(), lines, autostart.isAutostartEnabled.value]).toEqual([[], [], false]);
    expect(storage.getItem(AUTOSTART_KEY)).toBe('true');
  });
});

describe('toggleAutostart', () => {
  it('two toggles in a row enable and disable, each verified, and end where they began', async () => {
    const { service, storage, autostart } = setUp({ stored: 'false', on: false });
    await autostart.initAutostart();
    service.forget();
    lines.length = 0;

    await autostart.toggleAutostart();
    expect([autostart.isAutostartEnabled.value, storage.getItem(AUTOSTART_KEY)]).toEqual([
      true,
      'true',
    ]);
    await autostart.toggleAutostart();

    expect(service.calls()).toEqual(['enable', 'isEnabled', 'disable', 'isEnabled']);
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
    // A failed switch changes nothing.
    { fails: 'enable', stored: 'false', state: false, after: 'false', calls: ['enable'] },
    { fails: 'disable', stored: 'true', state: true, after: 'true', calls: ['disable'] },
    // A failed check afterwards is only reported: the switch itself went through.
    { fails: 'isEnabled', stored: 'false', state: true, after: 'true', calls: ['enable'] },
  ])('$fails failing leaves the state $state', async ({ fails, stored, state, after, calls }) => {
    const { service, storage, autostart } = setUp({ stored, on: stored === 'true' });
    await autostart.initAutostart();
    service.forget();
    lines.length = 0;
    service.fails.push(fails);

    await autostart.toggleAutostart();
    expect(service.calls()).toEqual(fails === 'isEnabled' ? [...calls, 'isEnabled'] : calls);
    expect(autostart.isAutostartEnabled.value).toBe(state);
    expect(storage.getItem(AUTOSTART_KEY)).toBe(after);
    expect(lines.at(-1)).toBe(`error: Error toggling autostart: ${boom}`);
  });

  it('outside the shell changes nothing', async () => {
    const { service, storage, autostart } = setUp({ inShell: false });
    await autostart.toggleAutostart();
    expect([service.calls(), lines, autostart.isAutostartEnabled.value]).toEqual([[], [], false]);
    expect(storage.getItem(AUTOSTART_KEY)).toBe(null);
  });
});

import { invoke } from './ipc.js';

// Start at login for the current user.
export const isEnabled = () => invoke('plugin:autostart|is_enabled');
export const enable = () => invoke('plugin:autostart|enable');
export const disable = () => invoke('plugin:autostart|disable');

import { invoke, windowLabel } from './ipc.js';

// The calling page's own window.
export function currentWindow() {
  return {
    label: windowLabel(),
    startDragging: () => invoke('plugin:window|start_dragging', { label: windowLabel() }),
    hide: () => invoke('plugin:window|hide', { label: windowLabel() }),
    show: () => invoke('plugin:window|show', { label: windowLabel() }),
  };
}

import { invoke, openChannel } from './ipc.js';

// The updater service. A check answers null or the update found, with the `rid` under which
// the shell keeps it for the download.
export const check = () => invoke('plugin:updater|check', {});

// Downloads, verifies and starts the update kept under `rid`; `onEvent` hears the download's
// events (Started, Progress, Finished) while it runs. On success the program ends.
export async function downloadAndInstall(rid, onEvent) {
  const channel = openChannel(onEvent);
  try {
    return await invoke('plugin:updater|download_and_install', { rid, onEvent: channel.id });
  } finally {
    channel.close();
  }
}

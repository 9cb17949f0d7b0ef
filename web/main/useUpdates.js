import { ref } from 'vue';
import { i18n } from './messages.js';

// The status texts of the update flow are fixed Chinese, also in the English page, beside the
// menu's translated keys (menu.updateAvailable, menu.updating...): the same words go into the
// log, so a status a user quotes is found there whatever the page's language, and the
// end-to-end update tests wait for them. Translate them only together with the log and tests.
const CHECK_FAILED = '检查更新失败: ';
const INSTALL_FAILED = '安装更新失败: ';
const UNKNOWN_ERROR = '未知错误';
const DETAILS_LIMIT = 500;

// A value as log records carry it: a text unchanged, an error its message, anything else as JSON.
export function valueText(value) {
  if (typeof value === 'string') return value;
  if (value instanceof Error) return value.message;
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

// The message and details a failure is shown with. The updater's failures arrive as plain texts,
// which are then both. The details are kept whole here; the status text cuts them.
export function describeFailure(failure) {
  if (!failure) return { message: UNKNOWN_ERROR, details: '' };
  let message;
  if (failure.message) message = failure.message;
  else if (failure.error) message = failure.error;
  else if (typeof failure === 'string') message = failure;
  else {
    try {
      message = JSON.stringify(failure) ?? String(failure);
    } catch {
      message = String(failure);
    }
  }
  const details = failure.stack ? failure.stack : String(failure);
  return { message: String(message), details: String(details) };
}

export function failureText(prefix, { message, details }) {
  return `${prefix}${message}\n\n详细信息:\n${details.slice(0, DETAILS_LIMIT)}`;
}

// Byte counts of a download whose size the server did not give.
export function byteCount(bytes) {
  if (bytes < 1000) return `${bytes} B`;
  if (bytes < 1000 * 1000) return `${(bytes / 1000).toFixed(1)} KB`;
  return `${(bytes / (1000 * 1000)).toFixed(1)} MB`;
}

// Names of a failure's own fields, for the console.
function fieldNames(failure) {
  const keys = failure !== null && typeof failure === 'object' ? Object.keys(failure) : [];
  return keys.length > 0 ? keys : 'No keys';
}

// The update check and installation of the main page. The check asks the `shell`'s updater for
// a newer version; the installation asks again and has it download, verify and start it, after
// which the program ends. Each guards only against running twice itself: a check may run while
// an installation does. Status texts are made in the language of the moment they are set.
export function useUpdates({ shell, t = (key) => i18n.global.t(key) }) {
  const { updater, log } = shell;
  const updateStatus = ref('');
  const isCheckingUpdate = ref(false);
  const pendingUpdate = ref(null);
  const isInstallingUpdate = ref(false);
  const downloadProgress = ref(0);
  const showProgress = ref(false);
  const showUpdateNotification = ref(false);

  // A log record never gets in the way: its failure, at the call or later, goes to the console.
  const logFailed = (err) => console.error('Log error:', err);
  async function record(level, text, ...value) {
    try {
      await log[level](value.length ? `${text} ${valueText(value[0])}` : text);
    } catch (err) {
      logFailed(err);
    }
  }

  async function checkForUpdates() {
    if (isCheckingUpdate.value) return;
    isCheckingUpdate.value = true;
    updateStatus.value = '正在检查更新...';
    pendingUpdate.value = null;
    if (!shell.isInShell()) {
      updateStatus.value = '更新检查仅在应用中可用';
      isCheckingUpdate.value = false;
      return;
    }
    try {
      await record('info', '开始检查更新...');
      record('debug', 'Calling check() from updater plugin...');
      let update;
      try {
        update = await updater.check();
      } catch (failure) {
        record('error', 'Error during check():', failure);
        console.error('Update check error:', failure);
        console.error('Error type:', typeof failure);
        console.error('Error keys:', fieldNames(failure));
        const described = describeFailure(failure);
        console.error('Formatted error message:', described.message);
        console.error('Formatted error details:', described.details);
        updateStatus.value = failureText(CHECK_FAILED, described);
        return;
      }
      record('info', 'Check update result:', update ?? null);
      if (update) {
        record('info', 'Found update:', update.version);
        pendingUpdate.value = update;
        updateStatus.value = `${t('menu.updateAvailable')} ${update.version}\n${update.body ?? ''}`;
        showUpdateNotification.value = true;
      } else {
        record('info', 'No update available');
        updateStatus.value = t('menu.updateLatest');
      }
    } catch (err) {
      record('error', 'Error in checkForUpdates:', err);
      updateStatus.value = CHECK_FAILED + (err?.message || UNKNOWN_ERROR);
    } finally {
      isCheckingUpdate.value = false;
      await record('info', 'Check update completed');
    }
  }

  // Follows the download's events. Without a size from the server there is no percentage to
  // show, so the status counts the bytes instead.
  function downloadWatcher() {
    let expected = null;
    let received = 0;
    return (message) => {
      switch (message?.event) {
        case 'Started':
          expected = message.data?.contentLength ?? null;
          break;
        case 'Progress': {
          received += message.data?.chunkLength ?? 0;
          if (expected) {
            downloadProgress.value = Math.min(100, Math.round((received / expected) * 100));
            updateStatus.value = `正在下载更新... ${downloadProgress.value}%`;
            console.log(`Download progress: ${downloadProgress.value}%`);
          } else {
            updateStatus.value = `正在下载更新... ${byteCount(received)}`;
            console.log(`Download progress: ${byteCount(received)}`);
          }
          break;
        }
        case 'Finished':
          updateStatus.value = '正在安装更新...';
          console.log('Download completed, installing...');
          break;
        default:
          break;
      }
    };
  }

  async function installUpdate() {
    if (isInstallingUpdate.value) return;
    if (!shell.isInShell()) {
      updateStatus.value = '更新安装仅在应用中可用';
      return;
    }
    isInstallingUpdate.value = true;
    updateStatus.value = '正在检查更新并准备安装...';
    downloadProgress.value = 0;
    showProgress.value = true;
    try {
      await record('info', '开始安装更新...');
      console.log('Checking for update...');
      // Asked again rather than taken from the last check: the server may have moved on.
      const update = await updater.check();
      console.log('Update check result:', update);
      if (!update) throw new Error('没有可用的更新');
      console.log('Found update:', update.version);
      console.log('Starting download and install...');
      await updater.downloadAndInstall(update.rid, downloadWatcher());
    } catch (failure) {
      record('error', 'Error during install():', failure);
      console.error('Install update error:', failure);
      console.error('Error type:', typeof failure);
      console.error('Error message:', failure?.message);
      console.error('Error stack:', failure?.stack);
      const described = describeFailure(failure);
      console.error('Formatted error message:', described.message);
      console.error('Formatted error details:', described.details);
      updateStatus.value = failureText(INSTALL_FAILED, described);
    } finally {
      isInstallingUpdate.value = false;
      showProgress.value = false;
    }
  }

  return {
    updateStatus,
    isCheckingUpdate,
    pendingUpdate,
    isInstallingUpdate,
    downloadProgress,
    showProgress,
    showUpdateNotification,
    checkForUpdates,
    installUpdate,
  };
}

import { i18n } from './messages.js';
import { notify } from './messageDialog.js';

export function isStorageFull(err) {
  return err?.name === 'QuotaExceededError';
}

// What the user is told, in the page's language: storage full, or the error's own text.
export function saveFailureText(err, t) {
  const reason = isStorageFull(err) ? t('storage.full') : String(err?.message ?? err);
  return t('storage.saveFailed') + reason + t('storage.keptUntilSaved');
}

// Tells the user that the latest changes were not saved, and writes the log's record of it,
// through the page's `shell`.
export function reportSaveFailure(shell, err, { t = i18n.global.t } = {}) {
  const text = saveFailureText(err, t);
  notify(shell, {
    level: 'error',
    record: `Could not save the tasks: ${err?.name ?? 'Error'}: ${err?.message ?? err}`,
    text,
    title: t('storage.saveFailedTitle'),
    kind: 'error',
    what: 'the failed save',
    consoleText: text,
  });
}

import { i18n } from './messages.js';
import { notify } from './messageDialog.js';

// What the log and the user hear of the way the stored tasks were loaded (see useTasks'
// loadTasks): a record for anything that went wrong, and a message when the user's tasks are
// not simply what was saved last (restored from the program's copy, or unreadable).
// Each notice is { level, record, title?, text? }; titles and texts in the page's language.
export function loadNotices(outcome, t) {
  const { from, why, generation, localError, keptKey, problems = [], copyError } = outcome;
  const notices = [];
  const kept = keptKey ? `; the unreadable text is kept under "${keptKey}"` : '';
  const copyProblems = problems.join('; ');
  const copyTrouble = copyProblems ? `; the program's copy: ${copyProblems}` : '';

  if (copyError) {
    notices.push({
      level: 'warn',
      record: `Could not read the program's copy of the tasks: ${describe(copyError)}`,
    });
  }
  if (from === 'copy') {
    const text =
      why === 'unreadable' && keptKey
        ? t('storage.restoredUnreadable', { key: keptKey })
        : t(why === 'older' ? 'storage.restoredOlder' : 'storage.restoredMissing');
    const state = why === 'unreadable' ? `unreadable (${describe(localError)})` : why;
    notices.push({
      level: 'warn',
      record: `Tasks restored from the program's copy (generation ${generation}): local storage was ${state}${kept}${copyTrouble}`,
      title: t('storage.restoredTitle'),
      text,
    });
  } else if (from === null && (localError || problems.length)) {
    const what = localError ? `the saved tasks cannot be read (${describe(localError)})` : '';
    notices.push({
      level: 'error',
      record: `The task list starts empty: ${what || 'no saved tasks'}${kept}${copyTrouble}`,
      title: t('storage.unreadableTitle'),
      text: keptKey ? t('storage.unreadableKept', { key: keptKey }) : t('storage.unreadable'),
    });
  } else if (problems.length) {
    notices.push({
      level: 'warn',
      record: `The program's copy of the tasks could not be read: ${copyProblems}; the next save writes it again`,
    });
  }
  return notices;
}

function describe(err) {
  return err?.name && err?.message ? `${err.name}: ${err.message}` : String(err?.message ?? err);
}

// Writes the records and shows the messages through the page's `shell`; outside the shell, the
// console gets both.
export function reportLoad(shell, outcome, { t = i18n.global.t } = {}) {
  for (const notice of loadNotices(outcome, t)) {
    notify(shell, {
      ...notice,
      kind: notice.level === 'error' ? 'error' : 'warning',
      what: 'how the tasks were loaded',
    });
  }
}

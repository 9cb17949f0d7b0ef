import { parseStoredTasks } from './taskStore.js';

// Which stored form the page starts from: its local storage, or the program's own copy that
// the shell keeps beside it. Local storage can lose its last changes (the web storage writes
// late and hides its write errors) or be discarded whole when its file is damaged; the copy is
// on disk before a save is answered. Both carry the number of the save they hold, so the newer
// one is known.

// Local storage's text read as the two lists (`local`), or the reason it cannot be used
// (`localError`); both null when there is no text.
export function readLocal(localText) {
  if (!localText) return { local: null, localError: null };
  try {
    return { local: parseStoredTasks(localText), localError: null };
  } catch (err) {
    return { local: null, localError: err };
  }
}

// The generation to ask the copy for: only a copy newer than a readable local storage need send
// its text; with nothing readable here, any readable copy is wanted (undefined).
export function copyWanted({ local }, localGeneration) {
  return local ? (localGeneration ?? 0) : undefined;
}

// `read` is readLocal's result; `copy` the shell's answer to a read of the copy: null when there
// is none, else its `generation` (absent when no copy file could be read), its `text` (only when
// newer than what was asked for) and the `problems` met reading it.
//
// Returns `loaded` (the two lists to use, or null to keep the empty ones), `from` ('local',
// 'copy' or null), `why` the copy was used ('missing', 'unreadable' or 'older'), the number
// that the next save follows (`generation`), and the `problems` of the copy, its own text's
// among them.
export function chooseStoredTasks({ local, localError }, localGeneration, copy) {
  const problems = [...(Array.isArray(copy?.problems) ? copy.problems : [])];
  const copyGeneration = Number.isSafeInteger(copy?.generation) ? copy.generation : null;
  const generation = Math.max(localGeneration ?? 0, copyGeneration ?? 0);

  let fromCopy = null;
  if (typeof copy?.text === 'string') {
    try {
      fromCopy = parseStoredTasks(copy.text);
    } catch (err) {
      problems.push(`the copy of generation ${copyGeneration} cannot be used: ${err.message}`);
    }
  }

  const result = { generation, problems };
  // The copy sends its text only when it is newer than a readable local storage, or when local
  // storage has nothing readable: either way it wins.
  if (fromCopy) {
    const why = local ? 'older' : localError ? 'unreadable' : 'missing';
    return { ...result, loaded: fromCopy, from: 'copy', why };
  }
  if (local) return { ...result, loaded: local, from: 'local', why: null };
  return { ...result, loaded: null, from: null, why: null };
}

// The number stored beside the local text; null when absent or not a whole number.
export function readGeneration(text) {
  if (typeof text !== 'string' || !/^\d{1,15}$/.test(text)) return null;
  return Number(text);
}

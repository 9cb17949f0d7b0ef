import { ref, watch } from 'vue';
import {
  GENERATION_KEY,
  STORAGE_KEY,
  createTask,
  emptyQuadrants,
  keepUnreadable,
  moveTask,
} from './taskStore.js';
import { chooseStoredTasks, copyWanted, readGeneration, readLocal } from './storedTasksChoice.js';
import { createStoredText } from './storedText.js';
import { createTaskCopy } from './taskCopy.js';
import { reportSaveFailure } from './saveFailure.js';

// How long the page waits for the program's copy at mount before it starts from local storage.
const COPY_READ_WAIT_MS = 5000;

// The four quadrant lists and the archive, saved to local storage after every change, and inside
// the shell to the program's own copy (the `shell`'s store: `read(key, newerThan)` and
// `write(key, generation, text)`), which is what makes a change durable; outside it the page has
// local storage alone. `beforeArchive(id)` runs first when a task is archived, so that a running
// countdown can be paused before its record leaves the grid. `onSaveFailed(err)` hears of the
// first failed save of a run of them, local storage's and the copy's each.
export function useTasks({
  shell,
  storage = window.localStorage,
  now = () => Date.now(),
  beforeArchive = () => {},
  onSaveFailed = (err) => reportSaveFailure(shell, err),
}) {
  const copyStore = shell.isInShell() ? shell.store : null;
  const tasks = ref(emptyQuadrants());
  const archivedTasks = ref([]);

  // A save that fails (storage full) leaves the records in memory as they are, and the next
  // change tries again. The user hears once per run of failures: a save that works ends it.
  let saveFailing = false;

  // The number of the last change. Local storage keeps it beside the text, and the copy with its
  // own, so that the newer of the two is known at the next mount. A countdown's plain tick is no
  // new generation: either side's text of it is as good, and the number is not written again.
  let generation = 0;
  let storedGeneration = null;
  // Set by noteTick: the next save changes nothing but a running countdown's time.
  let tickOnly = false;

  const copy = copyStore
    ? createTaskCopy({
        write: (gen, text) => copyStore.write(STORAGE_KEY, gen, text),
        onFailed: onSaveFailed,
      })
    : null;

  // Serialises only what changed since the last save: a running countdown saves every second.
  const storedText = createStoredText();
  const currentText = () => storedText.text(tasks.value, archivedTasks.value);

  function saveTasks() {
    const text = currentText();
    const tick = tickOnly;
    tickOnly = false;
    if (!tick) generation += 1;
    try {
      storage.setItem(STORAGE_KEY, text);
      // After the text: a number never claims a text that did not get there.
      if (storedGeneration !== generation) {
        storage.setItem(GENERATION_KEY, String(generation));
        storedGeneration = generation;
      }
      saveFailing = false;
    } catch (err) {
      console.error('Error saving tasks:', err);
      if (!saveFailing) {
        saveFailing = true;
        onSaveFailed(err);
      }
    }
    copy?.saved(generation, text, { tick });
  }

  // Called by a countdown's tick before it lowers the time.
  function noteTick() {
    tickOnly = true;
  }

  // One watcher over both values: every change made in one script step is saved once, before
  // the page is next drawn. Loading counts as a change, so loaded data is written back at once.
  // Making the text tracks every member of every record; each run returns a new token, so every
  // trigger counts as a change.
  watch(() => {
    currentText();
    return {};
  }, saveTasks);

  async function readCopy(newerThan) {
    let timer;
    const late = new Promise((resolve, reject) => {
      timer = setTimeout(
        () => reject(new Error(`no answer within ${COPY_READ_WAIT_MS} ms`)),
        COPY_READ_WAIT_MS,
      );
    });
    try {
      return await Promise.race([copyStore.read(STORAGE_KEY, newerThan), late]);
    } finally {
      clearTimeout(timer);
    }
  }

  // Replaces the lists by the newer readable one of local storage and the program's copy, and
  // tells how: { from, why, generation, localError, keptKey, problems, copyError } (see
  // chooseStoredTasks). Unreadable local text is kept under a key of its own before anything is
  // saved over it. Loading counts as a change, so what is loaded is saved back at once.
  async function loadTasks() {
    const text = storage.getItem(STORAGE_KEY);
    const localGeneration = readGeneration(storage.getItem(GENERATION_KEY));
    const local = readLocal(text);
    let copied = null;
    let copyError = null;
    if (copyStore) {
      try {
        copied = await readCopy(copyWanted(local, localGeneration));
      } catch (err) {
        copyError = err;
        console.error('Could not read the copy of the tasks:', err);
      }
    }
    const choice = chooseStoredTasks(local, localGeneration, copied);
    generation = choice.generation;

    let keptKey = null;
    if (local.localError) {
      console.error('Error parsing saved tasks:', local.localError);
      try {
        keptKey = keepUnreadable(storage, text, now());
        console.error(`Unreadable saved tasks kept under "${keptKey}"`);
      } catch (keepErr) {
        console.error('Could not keep the unreadable saved tasks:', keepErr);
      }
    }
    if (choice.loaded) {
      tasks.value = choice.loaded.tasks;
      archivedTasks.value = choice.loaded.archivedTasks;
    } else if (local.localError) {
      tasks.value = emptyQuadrants();
      archivedTasks.value = [];
    }
    return {
      from: choice.from,
      why: choice.why,
      generation: choice.generation,
      localError: local.localError,
      keptKey,
      problems: choice.problems,
      copyError,
    };
  }

  // Returns false, changing nothing, when the title is blank or no quadrant is given.
  function addTask(quadrant, { text, description, dueDate }) {
    const title = text.trim();
    if (!title || !quadrant) return false;
    tasks.value[quadrant].push(
      createTask({ text: title, description, dueDate: dueDate || null }, now()),
    );
    return true;
  }

  function saveTaskEdit(task, { text, description, dueDate, pomodoroCount }) {
    task.text = text.trim();
    task.description = description;
    task.dueDate = dueDate;
    task.pomodoroCount = pomodoroCount;
  }

  function toggleTaskCompleted(quadrant, task) {
    task.completed = !task.completed;
  }

  function archiveTask(quadrant, id) {
    beforeArchive(id);
    const list = tasks.value[quadrant];
    const index = list ? list.findIndex((task) => task.id === id) : -1;
    if (index === -1) return;
    const task = list[index];
    task.archived = true;
    task.archivedAt = new Date(now()).toISOString();
    task.quadrant = quadrant;
    archivedTasks.value.push(task);
    list.splice(index, 1);
  }

  function getArchivedTasks(quadrant) {
    return archivedTasks.value.filter((task) => task.quadrant === quadrant);
  }

  // A record whose quadrant has no list (possible only with foreign stored data) stays archived.
  function restoreTask(record) {
    const index = archivedTasks.value.findIndex((task) => task.id === record.id);
    const list = tasks.value[record.quadrant];
    if (index === -1 || !Array.isArray(list)) return;
    const [task] = archivedTasks.value.splice(index, 1);
    delete task.archived;
    delete task.archivedAt;
    list.push(task);
  }

  function deleteArchivedTask(id) {
    const index = archivedTasks.value.findIndex((task) => task.id === id);
    if (index !== -1) archivedTasks.value.splice(index, 1);
  }

  function moveDraggedTask(sourceQuadrant, id, targetQuadrant, index) {
    return moveTask(tasks.value, sourceQuadrant, id, targetQuadrant, index);
  }

  return {
    tasks,
    archivedTasks,
    saveTasks,
    loadTasks,
    noteTick,
    addTask,
    saveTaskEdit,
    toggleTaskCompleted,
    archiveTask,
    getArchivedTasks,
    restoreTask,
    deleteArchivedTask,
    moveDraggedTask,
  };
}

import { ref, watch } from 'vue';
import {
  STORAGE_KEY,
  createTask,
  emptyQuadrants,
  keepUnreadable,
  moveTask,
  parseStoredTasks,
} from './taskStore.js';
import { createStoredText } from './storedText.js';
import { reportSaveFailure } from './saveFailure.js';

// The four quadrant lists and the archive, saved to local storage after every change.
// `beforeArchive(id)` runs first when a task is archived, so that a running countdown can be
// paused before its record leaves the grid. `onSaveFailed(err)` hears of the first failed save
// of a run of them.
export function useTasks({
  storage = window.localStorage,
  now = () => Date.now(),
  beforeArchive = () => {},
  onSaveFailed = reportSaveFailure,
} = {}) {
  const tasks = ref(emptyQuadrants());
  const archivedTasks = ref([]);

  // A save that fails (storage full) leaves the records in memory as they are, and the next
  // change tries again. The user hears once per run of failures: a save that works ends it.
  let saveFailing = false;

  // Serialises only what changed since the last save: a running countdown saves every second.
  const storedText = createStoredText();
  const currentText = () => storedText.text(tasks.value, archivedTasks.value);

  function saveTasks() {
    try {
      storage.setItem(STORAGE_KEY, currentText());
      saveFailing = false;
    } catch (err) {
      console.error('Error saving tasks:', err);
      if (!saveFailing) {
        saveFailing = true;
        onSaveFailed(err);
      }
    }
  }

  // One watcher over both values: every change made in one script step is saved once, before
  // the page is next drawn. Loading counts as a change, so loaded data is written back at once.
  // Making the text tracks every member of every record; each run returns a new token, so every
  // trigger counts as a change.
  watch(() => {
    currentText();
    return {};
  }, saveTasks);

  function loadTasks() {
    const text = storage.getItem(STORAGE_KEY);
    if (!text) return;
    try {
      const loaded = parseStoredTasks(text);
      tasks.value = loaded.tasks;
      archivedTasks.value = loaded.archivedTasks;
    } catch (err) {
      console.error('Error parsing saved tasks:', err);
      try {
        const key = keepUnreadable(storage, text, now());
        console.error(`Unreadable saved tasks kept under "${key}"`);
      } catch (keepErr) {
        console.error('Could not keep the unreadable saved tasks:', keepErr);
      }
      tasks.value = emptyQuadrants();
      archivedTasks.value = [];
    }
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

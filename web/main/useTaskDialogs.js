import { ref } from 'vue';

// The add dialog: the quadrant it adds to and its three fields. `addStoredTask(quadrant, fields)`
// answers whether the task was added; only then does the dialog close. Every way of closing
// empties the fields, so the dialog always opens empty.
export function useAddDialog(addStoredTask) {
  const showAddDialog = ref(false);
  const addQuadrant = ref('');
  const newTaskText = ref('');
  const newTaskDescription = ref('');
  const newTaskDueDate = ref('');

  function openAddDialog(quadrant) {
    addQuadrant.value = quadrant;
    newTaskText.value = '';
    showAddDialog.value = true;
  }

  function closeAddDialog() {
    showAddDialog.value = false;
    addQuadrant.value = '';
    newTaskText.value = '';
    newTaskDescription.value = '';
    newTaskDueDate.value = '';
  }

  function addTask() {
    const added = addStoredTask(addQuadrant.value, {
      text: newTaskText.value,
      description: newTaskDescription.value,
      dueDate: newTaskDueDate.value,
    });
    if (added) closeAddDialog();
  }

  return {
    showAddDialog,
    addQuadrant,
    newTaskText,
    newTaskDescription,
    newTaskDueDate,
    openAddDialog,
    closeAddDialog,
    addTask,
  };
}

// The count field may be cleared or hold a negative or fractional number: the count stays a
// whole number from 0 up.
function wholeCount(value) {
  const count = Number(value);
  return Number.isFinite(count) && count > 0 ? Math.floor(count) : 0;
}

// The edit dialog: edits the live record through `saveTaskEdit(task, fields)`.
export function useEditDialog(saveTaskEdit) {
  const showEditDialog = ref(false);
  const editingTask = ref(null);
  const editText = ref('');
  const editDescription = ref('');
  const editDueDate = ref('');
  const editPomodoroCount = ref(0);

  function openEditDialog(task) {
    editingTask.value = task;
    editText.value = task.text;
    editDescription.value = task.description || '';
    editDueDate.value = task.dueDate || '';
    editPomodoroCount.value = task.pomodoroCount || 0;
    showEditDialog.value = true;
  }

  function closeEditDialog() {
    showEditDialog.value = false;
    editingTask.value = null;
    editText.value = '';
    editDescription.value = '';
    editDueDate.value = '';
    editPomodoroCount.value = 0;
  }

  function saveEdit() {
    if (editingTask.value) {
      saveTaskEdit(editingTask.value, {
        text: editText.value,
        description: editDescription.value,
        dueDate: editDueDate.value,
        pomodoroCount: wholeCount(editPomodoroCount.value),
      });
    }
    closeEditDialog();
  }

  return {
    showEditDialog,
    editingTask,
    editText,
    editDescription,
    editDueDate,
    editPomodoroCount,
    openEditDialog,
    closeEditDialog,
    saveEdit,
  };
}

// The archive dialog of one quadrant.
export function useArchiveDialog() {
  const showArchiveDialog = ref(false);
  const archiveQuadrant = ref('');

  function openArchiveDialog(quadrant) {
    archiveQuadrant.value = quadrant;
    showArchiveDialog.value = true;
  }

  function closeArchiveDialog() {
    showArchiveDialog.value = false;
    archiveQuadrant.value = '';
  }

  return { showArchiveDialog, archiveQuadrant, openArchiveDialog, closeArchiveDialog };
}

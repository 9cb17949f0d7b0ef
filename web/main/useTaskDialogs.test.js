import { describe, expect, it, vi } from 'vitest';
import { useAddDialog, useEditDialog } from './useTaskDialogs.js';

describe('add dialog', () => {
  it('keeps what was typed when the task is refused, and closes empty once it is added', () => {
    const addStoredTask = vi.fn().mockReturnValueOnce(false).mockReturnValueOnce(true);
    const dialog = useAddDialog(addStoredTask);
    dialog.openAddDialog('urgentImportant');
    dialog.newTaskText.value = '   ';
    dialog.newTaskDescription.value = 'notes';
    dialog.addTask();
    expect(dialog.showAddDialog.value).toBe(true);
    expect(dialog.newTaskText.value).toBe('   ');

    dialog.newTaskText.value = 'Report';
    dialog.newTaskDueDate.value = '2026-05-01T09:00';
    dialog.addTask();
    expect(addStoredTask).toHaveBeenLastCalledWith('urgentImportant', {
      text: 'Report',
      description: 'notes',
      dueDate: '2026-05-01T09:00',
    });
    expect(dialog.showAddDialog.value).toBe(false);
    const { addQuadrant, newTaskText, newTaskDescription, newTaskDueDate } = dialog;
    for (const field of [addQuadrant, newTaskText, newTaskDescription, newTaskDueDate]) {
      expect(field.value).toBe('');
    }
  });
});

describe('edit dialog', () => {
  it('fills the fields from the record, missing members as empty', () => {
    const dialog = useEditDialog(vi.fn());
    dialog.openEditDialog({ text: 'T', description: null, dueDate: null });
    expect(dialog.editDescription.value).toBe('');
    expect(dialog.editDueDate.value).toBe('');
    expect(dialog.editPomodoroCount.value).toBe(0);
  });

  it.each([
    [3, 3],
    [2.7, 2],
    [-1, 0],
    ['', 0],
    [Number.NaN, 0],
  ])('saves the count field %s as %s into the live record', (field, count) => {
    const saveTaskEdit = vi.fn();
    const dialog = useEditDialog(saveTaskEdit);
    const record = { text: 'T', description: 'd', dueDate: '2026-05-01T09:00', pomodoroCount: 1 };
    dialog.openEditDialog(record);
    dialog.editText.value = ' New ';
    dialog.editPomodoroCount.value = field;
    dialog.saveEdit();
    expect(saveTaskEdit).toHaveBeenCalledWith(record, {
      text: ' New ',
      description: 'd',
      dueDate: '2026-05-01T09:00',
      pomodoroCount: count,
    });
    expect(dialog.showEditDialog.value).toBe(false);
    expect(dialog.editingTask.value).toBe(null);
  });
});

import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { nextTick } from 'vue';
import App from './App.vue';
import { i18n } from './messages.js';
import { STORAGE_KEY, createTask, emptyQuadrants, serializeTasks } from './taskStore.js';
import { SHELL } from '../shared/shell.js';
import { fakeShell } from '../testing/fakeShell.js';

// Which components a change draws again: a change of one task must redraw its item alone, not
// the other items nor the panels, however many tasks the page holds. Counts the redraws after
// the mount sequence.
async function mountWithTasks() {
  const tasks = emptyQuadrants();
  tasks.urgentImportant.push(createTask({ text: 'A', description: '', dueDate: null }, 1));
  tasks.urgentImportant.push(createTask({ text: 'B', description: '', dueDate: null }, 2));
  tasks.notUrgentImportant.push(createTask({ text: 'C', description: '', dueDate: null }, 3));
  localStorage.setItem(STORAGE_KEY, serializeTasks(tasks, []));

  const redrawn = [];
  const countUpdates = {
    updated() {
      const name = this.$options.__name;
      redrawn.push(name === 'TaskItem' ? `TaskItem ${this.task.text}` : name);
    },
  };
  const wrapper = mount(App, {
    attachTo: document.body,
    global: {
      plugins: [i18n],
      mixins: [countUpdates],
      provide: { [SHELL]: fakeShell({ inShell: false }) },
    },
  });
  await flushPromises();
  redrawn.length = 0;
  return { wrapper, redrawn };
}

const item = (wrapper, text) =>
  wrapper.findAll('.task-item').find((el) => el.find('.task-text').text() === text);

describe('redrawing', () => {
  let page;
  afterEach(() => {
    vi.useRealTimers();
    page.wrapper.unmount();
    localStorage.clear();
  });

  it('redraws only the item of a task that is ticked off', async () => {
    page = await mountWithTasks();
    const { wrapper, redrawn } = page;
    await item(wrapper, 'B').find('input[type=checkbox]').trigger('change');
    expect(redrawn).toEqual(['TaskItem B']);
    expect(item(wrapper, 'B').classes()).toContain('completed');
  });

  it('redraws only the edited item, of all items and panels, when an edit is saved', async () => {
    page = await mountWithTasks();
    const { wrapper, redrawn } = page;
    await item(wrapper, 'A').trigger('dblclick');
    await wrapper.find('.modal-content input[type=text]').setValue('A2');
    redrawn.length = 0;

    await wrapper.find('.save-btn').trigger('click');
    expect(redrawn.filter((name) => name.startsWith('Task'))).toEqual(['TaskItem A2']);
    expect(wrapper.find('.modal-overlay').exists()).toBe(false);
  });

  it('redraws the corner clock alone at each second of a running countdown', async () => {
    page = await mountWithTasks();
    const { wrapper, redrawn } = page;
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance', 'Date'] });
    await item(wrapper, 'C').find('.timer-btn').trigger('click');
    expect(wrapper.find('.pomodoro-timer').text()).toBe('25:00');
    redrawn.length = 0;

    vi.advanceTimersByTime(1000);
    await nextTick();
    expect(wrapper.find('.pomodoro-timer').text()).toBe('24:59');
    expect(redrawn).toEqual(['CornerClock']);
  });
});

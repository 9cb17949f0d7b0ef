import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import { nextTick, reactive, ref, shallowRef } from 'vue';
import TaskItem from './TaskItem.vue';
import { i18n } from './messages.js';
import { PAGE } from './pageState.js';
import { createTask, emptyQuadrants } from './taskStore.js';
import { useTaskDrag } from './useTaskDrag.js';

// One item, drawn alone from its task and the page's pulse; `redraws` counts its redraws.
function drawItem({ isRunning }) {
  const task = reactive({ ...createTask({ text: 'A', description: '', dueDate: null }, 1) });
  task.isRunning = isRunning;
  const pulse = { step: shallowRef(null) };
  const taskDrag = useTaskDrag({ tasks: ref(emptyQuadrants()), moveDraggedTask: () => true });
  const counter = { redraws: 0 };
  const wrapper = mount(TaskItem, {
    props: { task },
    global: {
      plugins: [i18n],
      provide: { [PAGE]: { pulse, taskDrag } },
      mixins: [{ updated: () => (counter.redraws += 1) }],
    },
  });
  const pulseTo = (opacity) => (pulse.step.value = { opacity });
  const opacity = () => wrapper.find('.timer-btn').element.style.opacity;
  return { task, wrapper, counter, pulseTo, opacity };
}

describe('the pulse of the running ⏸', () => {
  it('takes each step on its button without drawing the item again', () => {
    const { counter, pulseTo, opacity } = drawItem({ isRunning: true });
    expect(opacity()).toBe('');
    const shown = ['0.9', '0.8', '0.9', '1'].map((step) => (pulseTo(step), opacity()));
    expect(shown).toEqual(['0.9', '0.8', '0.9', '1']);
    expect(counter.redraws).toBe(0);
  });

  it('leaves a stopped task’s ▶ alone, and a ⏸ drawn later waits for the next step', async () => {
    const { task, pulseTo, opacity } = drawItem({ isRunning: false });
    pulseTo('0.9');
    expect(opacity()).toBe('');
    task.isRunning = true;
    await nextTick();
    expect(opacity()).toBe('');
    pulseTo('0.8');
    expect(opacity()).toBe('0.8');
  });
});

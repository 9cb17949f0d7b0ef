import { describe, expect, it } from 'vitest';
import { findDropTarget, useTaskDrag } from './useTaskDrag.js';

// Two panels as the grid draws them, and one element outside them.
document.body.innerHTML = `
  <div class="quadrant-grid">
    <section class="quadrant" data-quadrant="a">
      <div class="quadrant-header"><h3 id="heading">A</h3><button id="add"> + </button></div>
      <div class="task-list" id="list-a">
        <div class="task-item" id="a0"><span class="task-drag-handle" id="handle"> ☰ </span></div>
        <div class="task-item" id="a1"><div class="task-content"><span class="task-text" id="title">t</span></div></div>
        <div class="task-item" id="a2"></div>
      </div>
    </section>
    <section class="quadrant" data-quadrant="b">
      <div class="task-list"><div class="empty-tip" id="empty">none</div></div>
    </section>
  </div>
  <div class="floating-menu"><button id="menu"> ☰ </button></div>`;

const el = (id) => document.getElementById(id);

describe('findDropTarget', () => {
  it.each([
    ['a task item', 'a2', { quadrant: 'a', index: 2 }],
    ['a part deep inside a task item', 'title', { quadrant: 'a', index: 1 }],
    ['the drag handle of the first task', 'handle', { quadrant: 'a', index: 0 }],
    ['the heading', 'heading', { quadrant: 'a', index: null }],
    ['the add button', 'add', { quadrant: 'a', index: null }],
    ['the free space of a list', 'list-a', { quadrant: 'a', index: null }],
    ['the empty-list text', 'empty', { quadrant: 'b', index: null }],
    ['the menu', 'menu', null],
  ])('%s', (_, id, target) => {
    expect(findDropTarget(el(id))).toEqual(target);
  });

  it('finds no target for a task item outside any panel', () => {
    const loose = document.createElement('div');
    loose.className = 'task-item';
    document.body.append(loose);
    expect(findDropTarget(loose)).toBe(null);
  });
});

describe('useTaskDrag', () => {
  it('ignores a press on another handle while a drag is on, leaving no item afloat', () => {
    const drag = useTaskDrag(() => true);
    const press = (x, y) => ({ clientX: x, clientY: y, preventDefault() {} });
    const first = el('a0');
    const second = el('a2');
    drag.startTaskDrag(press(5, 5), { id: 10 }, 'a', first);
    document.dispatchEvent(new MouseEvent('mousemove', { clientX: 50, clientY: 60 }));
    // A second button pressed over another task's handle during the drag.
    drag.startTaskDrag(press(50, 60), { id: 12 }, 'a', second);
    expect(drag.draggedTask.value.id).toBe(10);
    document.dispatchEvent(new MouseEvent('mouseup', { clientX: 50, clientY: 60 }));

    for (const item of [first, second]) {
      expect([item.className, item.getAttribute('style') ?? '']).toEqual(['task-item', '']);
    }
    expect(drag.isDragging.value).toBe(false);
  });
});

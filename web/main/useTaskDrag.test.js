import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { ref, toRaw } from 'vue';
import { findDropTarget, useTaskDrag } from './useTaskDrag.js';

// Two panels as the grid draws them, and one element outside them.
document.body.innerHTML = `
  <div class="quadrant-grid">
    <section class="quadrant" data-quadrant="a" id="panel-a">
      <div class="quadrant-header"><h3 id="heading">A</h3><button id="add"> + </button></div>
      <div class="task-list" id="list-a">
        <div class="task-item" id="a0"><span class="task-drag-handle" id="handle"> ☰ </span></div>
        <div class="task-item" id="a1"><div class="task-content"><span class="task-text" id="title">t</span></div></div>
        <div class="task-item" id="a2"></div>
      </div>
    </section>
    <section class="quadrant" data-quadrant="b" id="panel-b">
      <div class="task-list"><div class="empty-tip" id="empty">none</div></div>
    </section>
  </div>
  <div class="floating-menu"><button id="menu"> ☰ </button></div>`;

const el = (id) => document.getElementById(id);

// The tasks the panels show, and the elements the panels and items hand over.
const tasks = { a: [{ id: 10 }, { id: 11 }, { id: 12 }], b: [] };
const targets = {
  panels: new Map([
    [el('panel-a'), 'a'],
    [el('panel-b'), 'b'],
  ]),
  items: new Map(['a0', 'a1', 'a2'].map((id, i) => [el(id), () => tasks.a[i]])),
};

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
    expect(findDropTarget(el(id), targets, tasks)).toEqual(target);
  });

  it('finds no target for a task item outside any panel', () => {
    const loose = document.createElement('div');
    document.body.append(loose);
    const items = new Map([[loose, () => tasks.a[0]]]);
    expect(findDropTarget(loose, { panels: targets.panels, items }, tasks)).toBe(null);
  });
});

describe('useTaskDrag', () => {
  afterEach(() => vi.restoreAllMocks());

  function setUp() {
    const moves = [];
    const drag = useTaskDrag({
      tasks: ref(tasks),
      moveDraggedTask: (...args) => moves.push(args),
    });
    for (const [element, quadrant] of targets.panels) drag.holdPanel(element, quadrant);
    for (const [element, task] of targets.items) drag.holdItem(element, task);
    return { drag, moves };
  }
  const press = (x, y) => ({ clientX: x, clientY: y, preventDefault() {} });
  const mouse = (type, x, y) => new MouseEvent(type, { clientX: x, clientY: y });

  it('floats the item from where it was grabbed, and drops it before the task under the pointer', async () => {
    const { drag, moves } = setUp();
    el('a0').getBoundingClientRect = () => ({ left: 2, top: 3 });
    drag.startTaskDrag(press(5, 5), tasks.a[0], 'a', el('a0'));
    expect([drag.draggedTask.value, drag.dragPosition.value]).toEqual([tasks.a[0], null]);
    await flushPromises();
    document.dispatchEvent(mouse('mousemove', 50, 60));
    expect(drag.dragPosition.value).toEqual({ left: 47, top: 58 });

    vi.spyOn(document, 'elementFromPoint').mockReturnValue(el('title'));
    document.dispatchEvent(mouse('mouseup', 50, 60));
    expect(drag.draggedTask.value).toBe(null);
    await flushPromises();
    expect(moves).toEqual([['a', 10, 'a', 1]]);
  });

  it('ignores a press on another handle while a drag is on, leaving no item afloat', async () => {
    const { drag, moves } = setUp();
    drag.startTaskDrag(press(5, 5), tasks.a[0], 'a', el('a0'));
    document.dispatchEvent(mouse('mousemove', 50, 60));
    // A second button pressed over another task's handle during the drag.
    drag.startTaskDrag(press(50, 60), tasks.a[2], 'a', el('a2'));
    expect(toRaw(drag.draggedTask.value)).toBe(tasks.a[0]);
    vi.spyOn(document, 'elementFromPoint').mockReturnValue(el('menu'));
    document.dispatchEvent(mouse('mouseup', 50, 60));
    await flushPromises();

    expect([drag.isDragging.value, drag.draggedTask.value, drag.dragPosition.value]).toEqual([
      false,
      null,
      null,
    ]);
    expect(moves).toEqual([]);
    // The document listeners went with the mouse-up.
    document.dispatchEvent(mouse('mousemove', 70, 80));
    expect(drag.dragPosition.value).toBe(null);
  });
});

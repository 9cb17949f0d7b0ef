import { describe, expect, it } from 'vitest';
import { findDropTarget } from './useTaskDrag.js';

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

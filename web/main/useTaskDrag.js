import { ref } from 'vue';

const DRAG_STYLES = ['position', 'left', 'top', 'zIndex', 'opacity', 'pointerEvents'];

// Where a drop on `element` lands: on a task item, before that task (its index counts every
// item of the panel's list, the dragged one in its old place); anywhere else in a quadrant
// panel, at the end of that quadrant; outside the panels, nowhere (null).
export function findDropTarget(element) {
  for (let node = element; node; node = node.parentElement) {
    if (node.classList.contains('task-item')) {
      const panel = node.closest('.quadrant');
      if (!panel) return null;
      const items = [...panel.querySelectorAll('.task-list .task-item')];
      return { quadrant: panel.dataset.quadrant, index: items.indexOf(node) };
    }
    if (node.classList.contains('quadrant')) {
      return { quadrant: node.dataset.quadrant, index: null };
    }
  }
  return null;
}

// Dragging a task by its handle with plain mouse events: the item follows the pointer and the
// drop moves the record through `moveDraggedTask(sourceQuadrant, id, targetQuadrant, index)`.
export function useTaskDrag(moveDraggedTask, doc = document) {
  const isDragging = ref(false);
  const draggedTask = ref(null);
  const dragSourceQuadrant = ref(null);

  // Held for one drag only.
  let element = null;
  let grabX = 0;
  let grabY = 0;

  function startTaskDrag(event, task, quadrant, itemElement) {
    event.preventDefault();
    // One drag at a time: a second button pressed over another handle must not strand the
    // first item afloat.
    if (!itemElement || isDragging.value) return;
    draggedTask.value = task;
    dragSourceQuadrant.value = quadrant;
    isDragging.value = true;
    element = itemElement;
    element.classList.add('dragging');
    const rect = element.getBoundingClientRect();
    grabX = event.clientX - rect.left;
    grabY = event.clientY - rect.top;
    doc.addEventListener('mousemove', onTaskDragMove);
    doc.addEventListener('mouseup', onTaskDrop);
  }

  function onTaskDragMove(event) {
    if (!isDragging.value || !element) return;
    Object.assign(element.style, {
      position: 'fixed',
      left: `${event.clientX - grabX}px`,
      top: `${event.clientY - grabY}px`,
      zIndex: '1000',
      opacity: '0.8',
      pointerEvents: 'none',
    });
  }

  function onTaskDrop(event) {
    if (!isDragging.value) return;
    if (element) {
      element.classList.remove('dragging');
      for (const name of DRAG_STYLES) element.style[name] = '';
    }
    const hit = doc.elementFromPoint(event.clientX, event.clientY);
    const target = hit ? findDropTarget(hit) : null;
    const task = draggedTask.value;
    if (target && target.quadrant && task) {
      moveDraggedTask(dragSourceQuadrant.value, task.id, target.quadrant, target.index);
    }
    isDragging.value = false;
    draggedTask.value = null;
    dragSourceQuadrant.value = null;
    element = null;
    doc.removeEventListener('mousemove', onTaskDragMove);
    doc.removeEventListener('mouseup', onTaskDrop);
  }

  return { isDragging, draggedTask, dragSourceQuadrant, startTaskDrag };
}

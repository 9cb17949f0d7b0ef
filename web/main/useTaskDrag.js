import { computed, nextTick, ref, shallowRef } from 'vue';

// Where a drop on `element` lands, told by the elements that the page's panels and items have
// handed over (`panels`: element → its quadrant key, `items`: element → a function giving its
// task): on a task item, before that task (its index in its quadrant's list of `tasks`, the
// dragged one in its old place); anywhere else in a quadrant panel, at the end of that quadrant;
// outside the panels, nowhere (null).
export function findDropTarget(element, { panels, items }, tasks) {
  let task = null;
  for (let node = element; node; node = node.parentElement) {
    if (task === null && items.has(node)) task = items.get(node)();
    if (panels.has(node)) {
      const quadrant = panels.get(node);
      const list = tasks[quadrant];
      return { quadrant, index: task === null ? null : list.indexOf(task) };
    }
  }
  return null;
}

// Dragging a task by its handle with plain mouse events: the item follows the pointer and the
// drop moves the record through `moveDraggedTask(sourceQuadrant, id, targetQuadrant, index)`.
// The item draws the drag: `draggedTask` is the task whose item is lifted, `dragPosition` where
// it floats ({ left, top } in px, null until the pointer moves). Panels and items hand their
// elements over (`holdPanel`, `holdItem`) for the drop to tell what lies under the pointer.
export function useTaskDrag({ tasks, moveDraggedTask, doc = document }) {
  const draggedTask = ref(null);
  const isDragging = computed(() => draggedTask.value !== null);
  const dragPosition = shallowRef(null);
  const targets = { panels: new Map(), items: new Map() };

  // Each returns the function that takes the element back.
  function holdPanel(element, quadrant) {
    targets.panels.set(element, quadrant);
    return () => targets.panels.delete(element);
  }
  function holdItem(element, task) {
    targets.items.set(element, task);
    return () => targets.items.delete(element);
  }

  // Held for one drag only: the quadrant it started in, and where the item was grabbed, from
  // its top left corner.
  let sourceQuadrant = null;
  let grabX = 0;
  let grabY = 0;

  // `itemElement` is the pressed item's element, measured once it is drawn lifted (tilted), so
  // that the grab point is where the user sees it.
  function startTaskDrag(event, task, quadrant, itemElement) {
    event.preventDefault();
    // One drag at a time: a second button pressed over another handle must not strand the
    // first item afloat.
    if (!itemElement || isDragging.value) return;
    draggedTask.value = task;
    sourceQuadrant = quadrant;
    const { clientX, clientY } = event;
    nextTick(() => {
      const rect = itemElement.getBoundingClientRect();
      grabX = clientX - rect.left;
      grabY = clientY - rect.top;
    });
    doc.addEventListener('mousemove', onTaskDragMove);
    doc.addEventListener('mouseup', onTaskDrop);
  }

  function onTaskDragMove(event) {
    if (!isDragging.value) return;
    dragPosition.value = { left: event.clientX - grabX, top: event.clientY - grabY };
  }

  // The item is put back in its place and drawn so before the page looks under the pointer.
  async function onTaskDrop(event) {
    if (!isDragging.value) return;
    const task = draggedTask.value;
    const source = sourceQuadrant;
    draggedTask.value = null;
    sourceQuadrant = null;
    dragPosition.value = null;
    doc.removeEventListener('mousemove', onTaskDragMove);
    doc.removeEventListener('mouseup', onTaskDrop);
    await nextTick();
    const hit = doc.elementFromPoint(event.clientX, event.clientY);
    const target = hit ? findDropTarget(hit, targets, tasks.value) : null;
    if (target && target.quadrant) {
      moveDraggedTask(source, task.id, target.quadrant, target.index);
    }
  }

  return {
    isDragging,
    draggedTask,
    dragPosition,
    holdPanel,
    holdItem,
    startTaskDrag,
  };
}

// Draws one task item from App's own template (its slot), as a component of its own: a change of
// one task then redraws that item alone, not all the items of the grid. The slot is compiled in
// App, so App's scoped styles reach the item.
export default {
  name: 'TaskScope',
  props: {
    task: { type: Object, required: true },
    quadrant: { type: String, required: true },
  },
  setup(props, { slots }) {
    // One item element as the root, not a fragment around it.
    return () => {
      const nodes = slots.default({ task: props.task, quadrant: props.quadrant });
      return nodes.length === 1 ? nodes[0] : nodes;
    };
  },
};

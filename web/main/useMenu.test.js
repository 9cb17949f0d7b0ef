import { describe, expect, it } from 'vitest';
import { useMenu } from './useMenu.js';

// The open menu as drawn: its button and its dropdown with one row, inside a page element that
// stands in for the document. The button's own toggle is not wired here: only the document's
// listener acts on the clicks.
function openMenu() {
  const doc = document.createElement('div');
  const button = document.createElement('button');
  const dropdown = document.createElement('div');
  const row = document.createElement('button');
  const elsewhere = document.createElement('span');
  dropdown.append(row);
  doc.append(button, dropdown, elsewhere);
  const menu = useMenu(() => ({ button, dropdown }), doc);
  menu.toggleMenu();
  return { menu, targets: { button, row, elsewhere } };
}

describe('menu', () => {
  it.each([
    ['elsewhere', true],
    ['row', false],
    ['button', false],
  ])('a click on %s closes the open menu: %s', (target, closes) => {
    const { menu, targets } = openMenu();
    targets[target].click();
    expect(menu.isMenuOpen.value).toBe(!closes);
  });
});

import { describe, expect, it } from 'vitest';
import { HELP_TEXT, useMenu } from './useMenu.js';
import { fakeShell } from '../testing/fakeShell.js';

// The open menu as drawn: its button and its dropdown with one row, inside a page element that
// stands in for the document. The button's own toggle is not wired here: only the document's
// listener acts on the clicks. Messages shown are kept with the menu's state at that moment.
function openMenu() {
  const doc = document.createElement('div');
  const button = document.createElement('button');
  const dropdown = document.createElement('div');
  const row = document.createElement('button');
  const elsewhere = document.createElement('span');
  dropdown.append(row);
  doc.append(button, dropdown, elsewhere);
  const shown = [];
  const shell = fakeShell({
    answers: {
      'dialog.message': (text, { title }) =>
        shown.push({ text, title, open: menu.isMenuOpen.value }),
    },
  });
  const menu = useMenu({ shell, menuElements: () => ({ button, dropdown }), doc });
  menu.toggleMenu();
  return { menu, shown, targets: { button, row, elsewhere } };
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

  it('closes before it shows the help message', async () => {
    const { menu, shown } = openMenu();
    await menu.showHelp();
    expect(shown).toEqual([{ text: HELP_TEXT, title: '帮助', open: false }]);
  });

  it('closes when About opens its dialog', () => {
    const { menu } = openMenu();
    menu.showAbout();
    expect([menu.isMenuOpen.value, menu.showAboutDialog.value]).toEqual([false, true]);
  });
});

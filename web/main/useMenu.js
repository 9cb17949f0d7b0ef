import { ref } from 'vue';

// The floating menu's dropdown: open until a click lands outside it and outside the menu button.
// `menuElements()` gives the menu's drawn { button, dropdown } (the dropdown is null while the
// menu is closed). The click listener stays on the document for the page's whole life.
export function useMenu(menuElements, doc = document) {
  const isMenuOpen = ref(false);

  function toggleMenu() {
    isMenuOpen.value = !isMenuOpen.value;
  }

  function closeMenuOnOutsideClick(event) {
    const { button, dropdown } = menuElements() ?? {};
    if (!dropdown || dropdown.contains(event.target)) return;
    if (button && button.contains(event.target)) return;
    isMenuOpen.value = false;
  }
  doc.addEventListener('click', closeMenuOnOutsideClick);

  return { isMenuOpen, toggleMenu };
}

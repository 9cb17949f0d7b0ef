import { ref } from 'vue';
import { showMessage } from './messageDialog.js';

export const HELP_TEXT =
  '使用帮助：\n\n' +
  [
    '1. 添加任务：点击每个象限右上角的 + 图标',
    '2. 拖动排序：点击任务左侧的拖动手柄进行拖动',
    '3. 开始番茄计时：点击任务的开始按钮',
    '4. 标记完成：点击任务的复选框',
    '5. 删除任务：点击任务的删除按钮',
    '6. 检查更新：在右下角菜单中点击检查更新',
    '7. 番茄时钟：点击左下角番茄图标开始/暂停倒计时',
    '8. 悬浮窗：在菜单中点击悬浮窗选项打开可拖动的番茄钟',
  ].join('\n');

// The floating menu's dropdown: open until a click lands outside it and outside the menu button.
// `menuElements()` gives the menu's drawn { button, dropdown }, as the menu hands them over (the
// dropdown is null while the menu is closed). The click listener stays on the document for the
// page's whole life. About and Help close the menu before they show anything; Help is a message
// of the `shell`'s.
export function useMenu({ shell, menuElements, doc = document }) {
  const isMenuOpen = ref(false);
  const showAboutDialog = ref(false);

  function toggleMenu() {
    isMenuOpen.value = !isMenuOpen.value;
  }

  function closeMenu() {
    isMenuOpen.value = false;
  }

  function closeMenuOnOutsideClick(event) {
    const { button, dropdown } = menuElements() ?? {};
    if (!dropdown || dropdown.contains(event.target)) return;
    if (button && button.contains(event.target)) return;
    closeMenu();
  }
  doc.addEventListener('click', closeMenuOnOutsideClick);

  function showAbout() {
    closeMenu();
    showAboutDialog.value = true;
  }

  function closeAbout() {
    showAboutDialog.value = false;
  }

  function showHelp() {
    closeMenu();
    return showMessage(shell, HELP_TEXT, '帮助');
  }

  return { isMenuOpen, toggleMenu, closeMenu, showAboutDialog, showAbout, closeAbout, showHelp };
}

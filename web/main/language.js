import { watch } from 'vue';

export const LANGUAGE_KEY = 'appLanguage';

// The page's language: switched by the menu's language row, remembered in local storage and
// taken back at mount. Must be called during the component's set-up so the watcher lives with it.
export function useLanguage(i18n, { storage = window.localStorage, doc = document } = {}) {
  const { locale, t } = i18n.global;

  function updateDocumentTitle() {
    doc.title = t('app.title');
  }

  function setLanguage(code) {
    locale.value = code;
  }

  // Every switch, the one at mount included, sets the title and remembers the choice.
  function persistLanguage(code) {
    updateDocumentTitle();
    storage.setItem(LANGUAGE_KEY, code);
  }
  watch(() => locale.value, persistLanguage);

  // Any stored value is taken as it stands; one without texts of its own falls back to English.
  function applyStoredLanguage() {
    const saved = storage.getItem(LANGUAGE_KEY);
    if (saved) {
      locale.value = saved;
      console.log('Loaded saved language:', saved);
    }
  }

  return { locale, setLanguage, updateDocumentTitle, applyStoredLanguage };
}

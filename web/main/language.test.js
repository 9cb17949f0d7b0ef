import { describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick } from 'vue';
import { createI18n } from 'vue-i18n';
import { messages } from './messages.js';
import { LANGUAGE_KEY, useLanguage } from './language.js';

function setup(initial = {}) {
  const items = new Map(Object.entries(initial));
  const storage = {
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: vi.fn((key, value) => items.set(key, value)),
  };
  const i18n = createI18n({
    legacy: false,
    locale: 'zh',
    fallbackLocale: 'en',
    messages,
    missingWarn: false,
    fallbackWarn: false,
  });
  const doc = { title: '' };
  const language = effectScope().run(() => useLanguage(i18n, { storage, doc }));
  return { storage, i18n, doc, language };
}

describe('language', () => {
  it('remembers a switch, and writes nothing for the language already in effect', async () => {
    const { storage, i18n, doc, language } = setup();
    language.setLanguage('zh');
    await nextTick();
    expect(storage.setItem).not.toHaveBeenCalled();
    language.setLanguage('en');
    await nextTick();
    expect(storage.setItem.mock.calls).toEqual([[LANGUAGE_KEY, 'en']]);
    expect(doc.title).toBe('青隼台 (KestrelPad)');
    expect(i18n.global.t('tasks.noTasks')).toBe('No tasks yet');
  });

  it.each([
    ['en', 'No tasks yet'],
    ['fr', 'No tasks yet'],
    // No parent-language step: a regional Chinese code has no texts of its own either.
    ['zh-CN', 'No tasks yet'],
    ['zh', '暂无任务'],
  ])('takes the stored value %s unchanged', async (saved, text) => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const { storage, i18n, language } = setup({ [LANGUAGE_KEY]: saved });
    language.applyStoredLanguage();
    await nextTick();
    expect(i18n.global.locale.value).toBe(saved);
    expect(i18n.global.t('tasks.noTasks')).toBe(text);
    expect(log).toHaveBeenCalledWith('Loaded saved language:', saved);
    // Written back only when it differs from the starting Chinese.
    expect(storage.setItem.mock.calls).toEqual(saved === 'zh' ? [] : [[LANGUAGE_KEY, saved]]);
    log.mockRestore();
  });

  it('keeps the starting Chinese when nothing is stored', async () => {
    const { storage, i18n, language } = setup();
    language.applyStoredLanguage();
    await nextTick();
    expect(i18n.global.locale.value).toBe('zh');
    expect(storage.setItem).not.toHaveBeenCalled();
  });
});

describe('catalogue', () => {
  const keys = (set) =>
    Object.entries(set).flatMap(([group, texts]) => Object.keys(texts).map((k) => `${group}.${k}`));

  it('has the same 52 keys in seven groups in both languages', () => {
    for (const set of [messages.zh, messages.en]) {
      expect(Object.keys(set)).toEqual([
        'app',
        'quadrants',
        'tasks',
        'pomodoro',
        'menu',
        'about',
        'storage',
      ]);
    }
    expect(keys(messages.zh)).toHaveLength(52);
    expect(keys(messages.en)).toEqual(keys(messages.zh));
  });
});

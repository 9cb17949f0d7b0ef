import { describe, expect, it } from 'vitest';
import { loadNotices } from './storageNotices.js';
import { i18n } from './messages.js';

const t = (locale) => (key, values) => i18n.global.t(key, values ?? {}, { locale });
const KEY = 'quadrantTasks.unreadable.2026-04-14T08:05:09.123Z';
const broken = new SyntaxError('Unexpected end of JSON input');

describe('what a mount tells', () => {
  it.each([
    { case: 'a normal start', outcome: { from: 'local' }, expected: [] },
    { case: 'a first start', outcome: { from: null }, expected: [] },
    {
      case: 'local storage lost the last changes',
      outcome: { from: 'copy', why: 'older', generation: 8 },
      expected: [
        {
          level: 'warn',
          record: /restored from the program's copy \(generation 8\): local storage was older$/,
          zh: /^网页存储丢失了最近的更改/,
          en: /^The web storage had lost the latest changes/,
        },
      ],
    },
    {
      case: 'local storage unreadable, the copy readable',
      outcome: { from: 'copy', why: 'unreadable', generation: 3, localError: broken, keptKey: KEY },
      expected: [
        {
          level: 'warn',
          record: new RegExp(
            `unreadable \\(SyntaxError: .*\\); the unreadable text is kept under "${KEY}"`,
          ),
          zh: new RegExp(`无法读取的内容另存在“${KEY}”下`),
          en: new RegExp(`kept under "${KEY}"\\.$`),
        },
      ],
    },
    {
      case: 'nothing readable',
      outcome: { from: null, localError: broken, keptKey: KEY, problems: ['/d/x.copy: truncated'] },
      expected: [
        {
          level: 'error',
          record: /starts empty: .*kept under ".*"; the program's copy: \/d\/x\.copy: truncated$/,
          zh: new RegExp(`^保存的任务无法读取.*“${KEY}”`),
          en: /^The saved tasks could not be read, so the task list starts empty/,
        },
      ],
    },
    {
      case: 'no local text, the copy damaged',
      outcome: { from: null, problems: ['/d/x.copy: checksum mismatch'] },
      expected: [
        { level: 'error', record: /checksum mismatch/, zh: /副本都无法读取/, en: /^Neither/ },
      ],
    },
    {
      case: 'the copy damaged, local storage fine',
      outcome: { from: 'local', problems: ['/d/x.copy: checksum mismatch'] },
      expected: [{ level: 'warn', record: /copy of the tasks could not be read: \/d\/x\.copy/ }],
    },
    {
      case: 'the copy could not be asked',
      outcome: { from: 'local', copyError: new Error('no answer within 5000 ms') },
      expected: [{ level: 'warn', record: /Could not read the program's copy.*no answer/ }],
    },
  ])('$case', ({ outcome, expected }) => {
    const zh = loadNotices(outcome, t('zh'));
    const en = loadNotices(outcome, t('en'));
    expect(zh).toHaveLength(expected.length);
    expected.forEach((want, i) => {
      expect(zh[i].level).toBe(want.level);
      expect(zh[i].record).toMatch(want.record);
      if (want.zh) {
        expect(zh[i].text).toMatch(want.zh);
        expect(en[i].text).toMatch(want.en);
        expect(en[i].title).toBeTruthy();
      } else {
        expect(zh[i].text).toBeUndefined();
      }
    });
  });
});

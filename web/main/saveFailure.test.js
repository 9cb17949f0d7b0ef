import { describe, expect, it } from 'vitest';
import { i18n } from './messages.js';
import { saveFailureText } from './saveFailure.js';

describe('the text of a failed save', () => {
  const full = new DOMException('The quota has been exceeded.', 'QuotaExceededError');
  const other = new Error('disk went away');
  const cases = [
    ['zh', full, /^最近的更改未能保存：存储空间已满/],
    ['en', full, /^The latest changes could not be saved: storage is full/],
    ['zh', other, /^最近的更改未能保存：disk went away。/],
    ['en', other, /^The latest changes could not be saved: disk went away\. /],
  ];

  it.each(cases)('in %s for %s', (locale, err, expected) => {
    const t = (key) => i18n.global.t(key, {}, { locale });
    expect(saveFailureText(err, t)).toMatch(expected);
  });
});

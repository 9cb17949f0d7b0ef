import { afterEach, describe, expect, it, vi } from 'vitest';
import { contactEmail, openEmail } from './contact.js';

describe('openEmail', () => {
  afterEach(() => vi.restoreAllMocks());

  it('names the address in a message when the page cannot go to it', () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const failure = new Error('blocked');
    const location = {
      set href(_) {
        throw failure;
      },
    };
    const shown = [];
    openEmail({ location, showMessage: (text, title) => shown.push([text, title]) });
    expect(errors).toHaveBeenCalledWith('Failed to open email:', failure);
    expect(shown).toEqual([[`无法打开邮箱，请手动发送邮件到 ${contactEmail}`, '提示']]);
  });
});

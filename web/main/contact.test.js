import { afterEach, describe, expect, it, vi } from 'vitest';
import { contactEmail, openEmail } from './contact.js';
import { fakeShell } from '../testing/fakeShell.js';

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
    const shell = fakeShell();
    openEmail(shell, { location });
    expect(errors).toHaveBeenCalledWith('Failed to open email:', failure);
    expect(shell.calls).toEqual([
      ['dialog.message', `无法打开邮箱，请手动发送邮件到 ${contactEmail}`, { title: '提示' }],
    ]);
  });
});

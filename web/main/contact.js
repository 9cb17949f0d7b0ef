import { showMessage } from './messageDialog.js';

// The address the About dialog offers for feedback; the QR code image encodes the same one.
export const contactEmail = 'contact@kestrel-pad.app';
export const contactMailto = `mailto:${contactEmail}`;

// Copies the address, and says in a message whether it could.
export async function copyEmail(shell, { clipboard = navigator.clipboard } = {}) {
  try {
    await clipboard.writeText(contactEmail);
  } catch (err) {
    console.error('Failed to copy email:', err);
    return showMessage(shell, `无法复制邮箱，请手动复制：${contactEmail}`, '提示');
  }
  return showMessage(shell, '邮箱已复制到剪贴板', '提示');
}

// Leads the page to the mail address; the link that calls this keeps its own navigation too,
// and the shell hands either to the desktop's mail program without leaving the page.
export function openEmail(shell, { location = window.location } = {}) {
  try {
    location.href = contactMailto;
  } catch (err) {
    console.error('Failed to open email:', err);
    showMessage(shell, `无法打开邮箱，请手动发送邮件到 ${contactEmail}`, '提示');
  }
}

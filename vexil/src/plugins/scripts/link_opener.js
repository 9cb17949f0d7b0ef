// Takes over clicks on links that would open elsewhere (target "_blank", or Ctrl or Shift
// held) and hands their address to the link opener instead of letting the page navigate.
(() => {
  const ipc = window.vexilIpc;
  if (!ipc) return;
  const PROTOCOLS = ['http:', 'https:', 'mailto:', 'tel:'];

  const linkOf = (event) => {
    const path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    return path.find(
      (el) => el && el.tagName === 'A' && typeof el.href === 'string' && el.href !== '',
    );
  };

  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = linkOf(event);
    if (!link) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    if (!PROTOCOLS.includes(link.protocol)) return;
    event.preventDefault();
    // Not awaited: the answer (a refusal in this program) changes nothing on the page.
    ipc.invoke('plugin:opener|open_url', { url: link.href }).catch(() => {});
  });
})();

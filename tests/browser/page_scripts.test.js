// The scripts that the shell runs in every page (its IPC client, then the plug-ins' scripts),
// loaded from the very files the shell embeds, in a tiny page with a scripted stand-in for
// native code.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { browserSkipReason, useBrowser } from './harness.js';
import { fakeShell } from './shell_client.js';

const scriptsDir = new URL('../../vexil/src/plugins/scripts/', import.meta.url);
const script = (name) => readFileSync(new URL(name, scriptsDir), 'utf8');
const LINK_OPENER = script('link_opener.js');
const DIALOGS = script('dialog_replacements.js');

const ORIGIN = 'http://kestrel.test';
const PAGE = `<!doctype html><meta charset="utf-8"><title>links</title>
<a id="blank" href="https://example.com/a" target="_blank">blank</a>
<a id="plain" href="https://example.com/b">plain</a>
<a id="http" href="http://example.com/c" target="_blank">http</a>
<a id="mail" href="mailto:someone@example.com" target="_blank">mail</a>
<a id="tel" href="tel:+8610000" target="_blank">tel</a>
<a id="ftp" href="ftp://example.com/d" target="_blank">ftp</a>
<a id="shell" href="vexil://localhost/index.html" target="_blank">the shell's own scheme</a>
<a id="nohref" target="_blank"><span id="nohref-child">no address</span></a>
<a id="nested" href="https://example.com/e" target="_blank"><b><span id="nested-child">deep</span></b></a>
<a id="cancelled" href="https://example.com/f" target="_blank">cancelled by the page</a>
<script>
  document.getElementById('cancelled').addEventListener('click', (e) => e.preventDefault());
</script>`;

function watchPage() {
  window.__problems = [];
  window.addEventListener('unhandledrejection', (e) => window.__problems.push(String(e.reason)));
  window.addEventListener('error', (e) => window.__problems.push(String(e.message)));
}

describe('page scripts of the shell', { skip: browserSkipReason }, () => {
  const browser = useBrowser({ serve: false });

  async function open({ answers = {} } = {}) {
    const context = await browser.newContext();
    await context.route(`${ORIGIN}/**`, (route) =>
      route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: PAGE }),
    );
    // Nothing may leave the machine: a link that was not taken over must not reach the network.
    await context.route(/^(?!http:\/\/kestrel\.test)/, (route) => route.abort());
    const page = await context.newPage();
    await page.addInitScript(watchPage);
    // As the shell runs them: the client first, then each plug-in's script.
    await page.addInitScript({ content: fakeShell('main', answers) });
    for (const own of [LINK_OPENER, DIALOGS]) await page.addInitScript({ content: own });
    await page.goto(`${ORIGIN}/`);
    return { context, page };
  }

  it('alert calls the message dialog and returns at once, without waiting for it', async () => {
    const { page } = await open({ answers: { 'plugin:dialog|message': 'never' } });
    const [returned, calls] = await page.evaluate(() => [
      alert(42) ?? 'undefined',
      window.__shellCalls,
    ]);
    assert.equal(returned, 'undefined');
    assert.equal(calls.length, 1);
    assert.equal(calls[0].cmd, 'plugin:dialog|message');
    assert.deepEqual(calls[0].args, { message: '42' });
  });

  it('a refused alert shows nothing and leaves no unhandled rejection', async () => {
    const refusal = { error: 'Command plugin:dialog|message not allowed by ACL' };
    const { page } = await open({ answers: { 'plugin:dialog|message': refusal } });
    await page.evaluate(() => alert('任务"x"的番茄时间完成！'));
    await page.waitForFunction(() => window.__shellCalls.length === 1);
    await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    assert.deepEqual(await page.evaluate(() => window.__problems), []);
  });

  it('confirm gives a promise of the answer, or of the refusal', async () => {
    for (const [answer, expected] of [
      [{ value: true }, 'true'],
      [{ value: false }, 'false'],
      [
        { error: 'Command plugin:dialog|confirm not allowed by ACL' },
        'rejected: Command plugin:dialog|confirm not allowed by ACL',
      ],
    ]) {
      const { context, page } = await open({ answers: { 'plugin:dialog|confirm': answer } });
      const result = await page.evaluate(async () => {
        const p = confirm(['sure', '?']);
        const isPromise = p instanceof Promise;
        const args = window.__shellCalls[0].args;
        const outcome = await p.then(String, (e) => `rejected: ${e}`);
        return { isPromise, args, outcome };
      });
      assert.deepEqual(result, {
        isPromise: true,
        args: { message: 'sure,?' },
        outcome: expected,
      });
      await context.close();
    }
  });

  it("the shell's scripts and the page share one client: each answer reaches its own caller", async () => {
    const { page } = await open({
      answers: { 'plugin:dialog|confirm': 'never', 'plugin:app|version': 'never' },
    });
    const outcome = await page.evaluate(async () => {
      const ipc = window.vexilIpc;
      const confirmed = confirm('sure?');
      const version = ipc.invoke('plugin:app|version');
      const [forConfirm, forVersion] = window.__shellCalls.map((c) => c.id);
      // Answered in the other order than asked.
      ipc.deliver({ type: 'answer', id: forVersion, ok: true, value: '2.4.1' });
      ipc.deliver({ type: 'answer', id: forConfirm, ok: true, value: false });
      return { ids: [forConfirm, forVersion], answers: await Promise.all([confirmed, version]) };
    });
    assert.notEqual(outcome.ids[0], outcome.ids[1]);
    assert.deepEqual(outcome.answers, [false, '2.4.1']);
  });

  it('the page can neither replace the client nor redirect its posts', async () => {
    const { page } = await open({ answers: { 'plugin:app|version': { value: '2.4.1' } } });
    const outcome = await page.evaluate(async () => {
      const ipc = window.vexilIpc;
      const { post, deliver } = ipc;
      for (const attempt of [
        () => (window.vexilIpc = {}),
        () => delete window.vexilIpc,
        () => Object.defineProperty(window, 'vexilIpc', { value: {} }),
        () => (ipc.post = () => {}),
        () => (ipc.deliver = () => {}),
        () => (ipc.label = 'other'),
        () => (ipc.extra = 1),
      ]) {
        try {
          attempt();
        } catch {
          // refused loudly or silently: either will do
        }
      }
      const posts = [];
      window.webkit = { messageHandlers: { vexil: { postMessage: (t) => posts.push(t) } } };
      return {
        unchanged:
          window.vexilIpc === ipc &&
          ipc.post === post &&
          ipc.deliver === deliver &&
          ipc.label === 'main' &&
          !('extra' in ipc),
        version: await ipc.invoke('plugin:app|version'),
        redirected: posts.length,
      };
    });
    assert.deepEqual(outcome, { unchanged: true, version: '2.4.1', redirected: 0 });
  });

  // Each row: the element clicked, the click's button and keys, and the address handed to the
  // opener (null: the click is left to the page and the browser).
  const rows = [
    ['blank', {}, 'https://example.com/a'],
    ['plain', {}, null],
    ['plain', { ctrlKey: true }, 'https://example.com/b'],
    ['plain', { shiftKey: true }, 'https://example.com/b'],
    ['blank', { metaKey: true }, null],
    ['blank', { altKey: true }, null],
    ['plain', { ctrlKey: true, altKey: true }, null],
    ['blank', { button: 1 }, null],
    ['http', {}, 'http://example.com/c'],
    ['mail', {}, 'mailto:someone@example.com'],
    ['tel', {}, 'tel:+8610000'],
    ['ftp', {}, null],
    ['shell', {}, null],
    ['nohref-child', {}, null],
    ['nested-child', {}, 'https://example.com/e'],
    ['cancelled', {}, null],
  ];

  it('takes over exactly the clicks of the conditions table', async () => {
    const { page } = await open({ answers: { 'plugin:opener|open_url': 'never' } });
    for (const [id, init, url] of rows) {
      const outcome = await page.evaluate(
        ({ id, init }) => {
          window.__shellCalls.length = 0;
          const el = document.getElementById(id);
          // Stop the browser's own navigation here so the next row finds the same page.
          const stopper = (e) => {
            window.__leftToPage = !e.defaultPrevented;
            e.preventDefault();
          };
          window.__leftToPage = undefined;
          const clickInit = {
            bubbles: true,
            cancelable: true,
            composed: true,
            button: 0,
            ...init,
          };
          // The page's own last handler, registered after the shell's.
          window.addEventListener('click', stopper);
          el.dispatchEvent(new MouseEvent('click', clickInit));
          window.removeEventListener('click', stopper);
          return {
            calls: window.__shellCalls.map((c) => [c.cmd, c.args.url]),
            leftToPage: window.__leftToPage,
          };
        },
        { id, init },
      );
      const what = `${id} ${JSON.stringify(init)}`;
      if (url === null) {
        assert.deepEqual(outcome.calls, [], what);
        if (id !== 'cancelled') assert.equal(outcome.leftToPage, true, what);
      } else {
        assert.deepEqual(outcome.calls, [['plugin:opener|open_url', url]], what);
        assert.equal(outcome.leftToPage, false, `${what}: the click's navigation is cancelled`);
      }
    }
  });

  it('a real Ctrl-click on an https link opens nothing and does not navigate', async () => {
    const refusal = { error: 'Command plugin:opener|open_url not allowed by ACL' };
    const { context, page } = await open({ answers: { 'plugin:opener|open_url': refusal } });
    const popups = [];
    context.on('page', (p) => popups.push(p.url()));
    await page.click('#plain', { modifiers: ['Control'] });
    await page.click('#blank');
    await page.waitForFunction(() => window.__shellCalls.length === 2);
    await page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
    assert.deepEqual(popups, []);
    assert.equal(page.url(), `${ORIGIN}/`);
    assert.deepEqual(await page.evaluate(() => window.__problems), []);
  });
});

// The terminal driven from the keyboard with real key events: typing anywhere starts a command,
// Ctrl+K's palette finds and runs one, the settings shortcut opens the settings window at its
// sections, and an agent's palette operation runs on the current revision only. Screenshots of the
// settings sections, the help and search panes and the palette are saved under $QIV_E2E_ARTIFACTS.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { exchange } from './support/agent_socket.js';
import { startListening } from './support/app.js';
import { artifactsDir, display } from './support/desktop.js';
import { isolatedHome, waitFor } from './support/programs.js';

describe('keyboard', { timeout: 120_000 }, () => {
  const shown = display();
  let home;
  let app;
  let socket;
  let window;

  const rpc = async (method, args = {}) => JSON.parse(await exchange(socket, `${JSON.stringify({ method, ...args })}\n`));
  const panes = async () => (await rpc('workspace')).workspace.panes;
  const focusedKind = async () => {
    const { workspace } = await rpc('workspace');
    return workspace.panes.find((pane) => pane.id === workspace.focused)?.kind;
  };
  const keys = async (...names) => {
    await shown.xdotool('windowactivate', '--sync', window);
    for (const name of names) await shown.xdotool('key', '--clearmodifiers', name);
  };
  // Types into whatever has the keyboard now, or first into the main window.
  const typed = async (text, { activate = true } = {}) => {
    if (activate) await shown.xdotool('windowactivate', '--sync', window);
    await shown.xdotool('type', '--delay', 30, text);
  };
  const run = async (command) => {
    const text = await exchange(socket, `${JSON.stringify({ method: 'command', command })}\n`);
    assert.ok(text, `${command}: no reply; standard error:\n${app.stderr().slice(-2000)}`);
    const reply = JSON.parse(text);
    assert.equal(reply.ok, true, `${command}: ${reply.error}`);
  };
  const screenshot = async (name) => {
    const geometry = await shown.geometry(window);
    await shown.saveSettledScreenshot(name, { x: geometry.x + 4, y: geometry.y + Math.floor(geometry.height / 2) });
  };

  before(async () => {
    home = await isolatedHome();
    ({ app, socket } = await startListening(home));
    window = await shown.windowOf(app.child.pid);
  });
  after(async () => {
    await app?.stop();
    await home?.cleanup();
  });

  test('typing anywhere starts a command that Enter runs', async () => {
    await typed('HELP');
    await keys('Return');
    await waitFor(async () => (await focusedKind()) === 'help', { what: 'a focused help pane' });
    await screenshot('keyboard-help');
  });

  test('the palette finds a command by its words and runs it', async () => {
    await keys('ctrl+k');
    await waitFor(async () => (await rpc('state')).native_ui.palette?.visible === true, { what: 'the palette open' });
    await typed('security search', { activate: false });
    await waitFor(async () => (await rpc('state')).native_ui.palette?.query === 'security search', {
      what: 'the query in the palette',
    });
    await screenshot('keyboard-palette');
    await shown.xdotool('key', 'Return');
    await waitFor(async () => (await focusedKind()) === 'search', { what: 'a focused search pane' });
    assert.ok((await panes()).some((pane) => pane.kind === 'help'), 'the help pane stays');
    const searched = await rpc('set_field', { field: 'security.query', value: 'chain' });
    assert.equal(searched.ok, true, searched.error);
    await waitFor(async () => (await rpc('state')).controls.some((c) => c.label === 'LINK'), { what: 'the LINK row' });
    await screenshot('keyboard-search');
  });

  test('the command bar suggests securities as a command is typed', async () => {
    await typed('ET');
    await waitFor(async () => (await rpc('state')).native_ui.command?.suggestions_visible === true, {
      what: 'the suggestions shown',
    });
    await screenshot('keyboard-suggestions');
    await keys('Escape');
  });

  test('the settings shortcut opens the settings window', async () => {
    await keys('ctrl+comma');
    await waitFor(async () => (await rpc('state')).controls.some((c) => c.surface === 0x7fffffff), {
      what: 'the settings window drawn',
    });
    const sections = ['Appearance', 'Layouts', 'Shortcuts', 'Panel defaults', 'Wallets', 'Market data', 'Agents'];
    for (const theme of ['DARK', 'LIGHT']) {
      await run(`THEME ${theme}`);
      for (const section of sections) {
        await run(`SETTINGS ${section}`);
        await screenshot(`keyboard-settings-${theme.toLowerCase()}-${section.toLowerCase().replace(' ', '-')}`);
      }
    }
    for (const density of ['COMPACT', 'COMFORTABLE', 'REGULAR']) {
      await run(`THEME ${density}`);
      await run('SETTINGS Shortcuts');
      await screenshot(`keyboard-settings-shortcuts-${density.toLowerCase()}`);
    }
  });

  test('a shortcut is recorded from a key press, cleared and restored', async () => {
    const settingsPane = 130001;
    const watchlist = 4;
    const paneAction = (local) => 100000 + settingsPane * 16384 + local;
    const hotkey = async () => (await rpc('state')).preferences.hotkeys[watchlist];
    const press = async (local) => {
      const control = await waitFor(
        async () => (await rpc('state')).controls.find((c) => c.action === paneAction(local) && c.token !== '0'),
        { what: `control ${local}` },
      );
      const reply = await rpc('action', { action: control.action, expected_control_token: control.token });
      assert.equal(reply.ok, true, reply.error);
    };
    await run('SETTINGS Shortcuts');
    const filtered = await rpc('set_field', { pane_id: settingsPane, field: 'settings.shortcut_filter', value: 'watchlist' });
    assert.equal(filtered.ok, true, filtered.error);
    await press(8200 + watchlist);
    await waitFor(async () => (await rpc('state')).native_ui.shortcut_capture !== null, { what: 'recording' });
    await shown.xdotool('key', 'ctrl+j');
    await waitFor(async () => (await hotkey())?.key === 'j'.charCodeAt(0), { what: 'Watchlist on Ctrl+J' });
    assert.equal((await hotkey()).modifiers, 8, 'the Ctrl key is stored as Cmd');

    const cleared = await rpc('set_field', { pane_id: settingsPane, field: 'settings.shortcut', value: 'Watchlist=none' });
    assert.equal(cleared.ok, true, cleared.error);
    assert.equal(await hotkey(), null);
    await press(8162);
    assert.deepEqual(await hotkey(), { key: 0xf708, modifiers: 0 }, 'F5 again');
  });

  test('an agent palette operation needs the current revision', async () => {
    await run('HELP');
    const opened = await rpc('ui', { operation: 'palette.open' });
    assert.equal(opened.ok, true, opened.error);
    assert.equal(opened.accepted, true);
    const queried = await rpc('ui', { operation: 'palette.query', text: 'security search' });
    assert.equal(queried.ok, true, queried.error);
    const { revision } = await waitFor(async () => {
      const { native_ui: native } = await rpc('state');
      return native.palette?.visible && native.palette.query === 'security search' && native;
    }, { what: 'the palette finding the security search' });
    const stale = String(BigInt(revision) + 1n);
    for (const [args, error] of [
      [{}, 'UIRevisionRequired'],
      [{ expected_revision: stale }, 'StaleUIRevision'],
      [{ expected_revision: '0' }, 'InvalidUIRevision'],
    ]) {
      const refused = await rpc('ui', { operation: 'palette.execute', ...args });
      assert.deepEqual([refused.ok, refused.error], [false, error], JSON.stringify(args));
    }
    assert.equal(await focusedKind(), 'help', 'a refused operation runs nothing');
    const ran = await rpc('ui', { operation: 'palette.execute', expected_revision: revision });
    assert.equal(ran.ok, true, ran.error);
    await waitFor(async () => (await focusedKind()) === 'search', { what: 'the palette choice run' });
  });
});

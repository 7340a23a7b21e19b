// What the keyboard leaves behind for the next run: the command history without the texts that
// look like credentials, the settings changed in the settings window, and a shortcut that runs
// its command.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { exchange } from './support/agent_socket.js';
import { startListening } from './support/app.js';
import { display } from './support/desktop.js';
import { isolatedHome, waitFor } from './support/programs.js';

describe('keyboard across a restart', { timeout: 120_000 }, () => {
  const shown = display();
  let home;

  const session = async () => {
    const { app, socket } = await startListening(home);
    const window = await shown.windowOf(app.child.pid);
    const rpc = async (method, args = {}) =>
      JSON.parse(await exchange(socket, `${JSON.stringify({ method, ...args })}\n`));
    const type = async (text) => {
      await shown.xdotool('windowactivate', '--sync', window);
      await shown.xdotool('type', '--delay', 30, text);
      await shown.xdotool('key', '--clearmodifiers', 'Return');
    };
    return { app, rpc, type, window };
  };

  before(async () => {
    home = await isolatedHome();
  });
  after(async () => {
    await home?.cleanup();
  });

  test('history and settings survive, and a shortcut runs its command', async () => {
    const first = await session();
    try {
      await first.type('MSFT');
      await first.type('TITLE MYTOKEN');
      await first.type('THEME COMPACT');
      await waitFor(async () => (await first.rpc('state')).preferences.appearance.density === 'compact', {
        what: 'the compact density',
      });
      const { history } = (await first.rpc('state')).native_ui.command;
      assert.ok(history.includes('MSFT'), JSON.stringify(history));
      assert.ok(!history.some((line) => line.includes('TOKEN')), 'no credential-looking text');
    } finally {
      assert.deepEqual(await first.app.stop(), { code: 0, signal: null });
    }

    const second = await session();
    try {
      const state = await second.rpc('state');
      assert.equal(state.preferences.appearance.density, 'compact');
      assert.ok(state.native_ui.command.history.includes('MSFT'));
      assert.ok(!state.native_ui.command.history.some((line) => line.includes('TOKEN')));

      const watchlists = async () =>
        (await second.rpc('workspace')).workspace.panes.filter((pane) => pane.kind === 'watchlist').length;
      const before = await watchlists();
      await shown.xdotool('windowactivate', '--sync', second.window);
      await shown.xdotool('key', '--clearmodifiers', 'ctrl+2');
      await waitFor(async () => (await watchlists()) === before + 1, { what: 'a new watchlist pane from Ctrl+2' });
    } finally {
      assert.deepEqual(await second.app.stop(), { code: 0, signal: null });
    }
  });
});

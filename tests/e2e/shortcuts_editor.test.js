// The settings window's Shortcuts section used with the pointer and real key presses: a chord that
// another action has moves to the action being recorded, reserved chords are refused with their
// error, Escape records nothing, a new binding survives a restart while the old chord no longer
// acts, and the row buttons and "Restore defaults" bring the defaults back.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { exchange } from './support/agent_socket.js';
import { startListening } from './support/app.js';
import { display } from './support/desktop.js';
import { isolatedHome, waitFor } from './support/programs.js';

const settingsSurface = 0x7fffffff;
const settingsPane = 130001;
const paneAction = (local) => 100000 + settingsPane * 16384 + local;
const capture = (row) => paneAction(8200 + row);
const clear = (row) => paneAction(8300 + row);
const reset = (row) => paneAction(8400 + row);
const restoreDefaults = paneAction(8162);

// Rows of the catalogue, and key codes as the settings store them (Cmd 8, Shift 1).
const watchlist = 4;
const newWatchlist = 26;
const newNews = 27;
const cmd = 8;
const f5 = 0xf708;

describe('the shortcut editor', { timeout: 240_000 }, () => {
  const shown = display();
  let home;
  let running;
  // The bindings of a first run.
  let defaults;

  const start = async () => {
    const { app, socket } = await startListening(home);
    const window = await shown.windowOf(app.child.pid);
    const rpc = async (method, args = {}) => JSON.parse(await exchange(socket, `${JSON.stringify({ method, ...args })}\n`));
    return { app, window, rpc };
  };
  const rpc = (method, args) => running.rpc(method, args);
  const state = () => rpc('state');
  const hotkeys = async () => (await state()).preferences.hotkeys;
  const key = async (keys, into = running.window) => {
    await shown.xdotool('windowactivate', '--sync', into);
    await shown.xdotool('key', '--clearmodifiers', keys);
  };
  const settingsWindow = async () => {
    const ids = (await shown.xdotool('search', '--onlyvisible', '--pid', running.app.child.pid)).trim().split('\n');
    return ids.find((id) => id !== running.window);
  };
  const visibleControl = (action) =>
    waitFor(
      async () => (await state()).controls.find((c) => c.surface === settingsSurface && c.action === action),
      { what: `control ${action} of the settings window` },
    );
  // Clicks the middle of a control of the settings window, whose canvas fills its window.
  const click = async (action) => {
    const control = await visibleControl(action);
    const id = await settingsWindow();
    const area = await shown.clientArea(id);
    await shown.xdotool('windowactivate', '--sync', id);
    const [x, y] = [area.x + control.x + control.width / 2, area.y + control.y + control.height / 2];
    await shown.xdotool('mousemove', Math.round(x), Math.round(y));
    await shown.xdotool('click', 1);
  };
  const recording = async (row) =>
    waitFor(async () => (await state()).native_ui.shortcut_capture?.action === capture(row), { what: `row ${row} recording` });
  const notRecording = () => waitFor(async () => (await state()).native_ui.shortcut_capture === null, { what: 'recording over' });
  const record = async (row, keys) => {
    await click(capture(row));
    await recording(row);
    await key(keys, await settingsWindow());
    await notRecording();
  };
  const label = async (action) => (await visibleControl(action)).label;
  // Opens the Shortcuts section by key and pointer and filters it down to exactly `rows`.
  const openShortcuts = async (filter, rows) => {
    await key('ctrl+comma');
    await waitFor(settingsWindow, { what: 'the settings window' });
    await click(paneAction(9102));
    await waitFor(async () => (await state()).controls.some((c) => c.input_field === 'settings.shortcut_filter'), {
      what: 'the Shortcuts section',
    });
    const field = (await state()).controls.find((c) => c.input_field === 'settings.shortcut_filter');
    await click(field.action);
    await shown.xdotool('type', '--delay', 30, filter);
    const wanted = JSON.stringify(rows.map(capture).sort());
    await waitFor(
      async () => {
        const shownRows = (await state()).controls.filter((c) => c.input_field === 'settings.shortcut').map((c) => c.action);
        return JSON.stringify(shownRows.sort()) === wanted;
      },
      { what: `the rows matching ${filter}` },
    );
  };
  // Presses `keys` in the main window, then F1 (help), and resolves with the panes once the help
  // pane is focused: keys are handled in order, so whatever `keys` did is done by then.
  const pressThenHelp = async (keys) => {
    await key(keys);
    await key('F1');
    return waitFor(
      async () => {
        const { workspace } = await rpc('workspace');
        const focused = workspace.panes.find((pane) => pane.id === workspace.focused);
        return focused?.kind === 'help' && workspace.panes;
      },
      { what: 'the help pane after the keys' },
    );
  };
  const focusedWatchlist = (chord) =>
    waitFor(
      async () => {
        const { workspace } = await rpc('workspace');
        return workspace.panes.find((pane) => pane.id === workspace.focused)?.kind === 'watchlist';
      },
      { what: `the watchlist from ${chord}` },
    );
  const watchlists = (panes) => panes.filter((pane) => pane.kind === 'watchlist').length;

  before(async () => {
    home = await isolatedHome();
    running = await start();
    defaults = await hotkeys();
  });
  after(async () => {
    await running?.app.stop();
    await home?.cleanup();
  });

  test('a recorded chord moves from the action that had it, and reserved chords are refused', async () => {
    await openShortcuts('watchlist', [watchlist, newWatchlist]);
    assert.equal(await label(capture(newWatchlist)), 'Ctrl+2', 'the key to press');

    // Escape ends the recording and records nothing.
    await record(watchlist, 'Escape');
    assert.deepEqual(await hotkeys(), defaults);

    // Reserved chords stay with the system, whatever the row: the binding stays as it was.
    for (const keys of ['ctrl+q', 'ctrl+shift+s', 'super+ctrl+f', 'ctrl+a', 'ctrl+x']) {
      await record(watchlist, keys);
      const now = await state();
      assert.equal(now.status, 'ReservedShortcut', keys);
      assert.equal(now.status_error, true, keys);
      assert.deepEqual(now.preferences.hotkeys, defaults, keys);
    }

    // Cmd+2 belongs to "New Watchlist pane"; recording it for "Watchlist" takes it from there.
    await record(watchlist, 'ctrl+2');
    const moved = await hotkeys();
    assert.deepEqual(moved[watchlist], { key: '2'.charCodeAt(0), modifiers: cmd });
    assert.equal(moved[newWatchlist], null);
    assert.deepEqual(
      moved.filter((_, row) => row !== watchlist && row !== newWatchlist),
      defaults.filter((_, row) => row !== watchlist && row !== newWatchlist),
      'no other binding changes',
    );
    assert.equal(await label(capture(newWatchlist)), 'Unbound');
    assert.equal(await label(capture(watchlist)), 'Ctrl+2');
    assert.equal((await state()).status_error, false);
  });

  test('a binding survives a restart, the old chord no longer acts, and the defaults come back', async () => {
    // Watchlist on Cmd+J from here on, and no longer on F5 or Cmd+2.
    await record(watchlist, 'ctrl+j');
    assert.deepEqual((await hotkeys())[watchlist], { key: 'j'.charCodeAt(0), modifiers: cmd });
    await key('alt+F4', await settingsWindow());

    assert.deepEqual(await running.app.stop(), { code: 0, signal: null });
    running = await start();
    const restarted = await hotkeys();
    assert.deepEqual(restarted[watchlist], { key: 'j'.charCodeAt(0), modifiers: cmd });
    assert.equal(restarted[newWatchlist], null);

    const panes = await pressThenHelp('F5');
    assert.equal(watchlists(panes), 0, 'F5 opens nothing');
    assert.equal(watchlists(await pressThenHelp('ctrl+2')), 0, 'Cmd+2 opens nothing');
    await key('ctrl+j');
    await focusedWatchlist('Cmd+J');

    // A row's Clear and Reset buttons show while the pointer is over the row.
    await openShortcuts('news pane', [newNews]);
    const hover = async (row) => {
      const control = await visibleControl(capture(row));
      const area = await shown.clientArea(await settingsWindow());
      await shown.xdotool('mousemove', Math.round(area.x + control.x - 40), Math.round(area.y + control.y + control.height / 2));
    };
    await hover(newNews);
    await click(clear(newNews));
    await waitFor(async () => (await hotkeys())[newNews] === null, { what: 'New News pane cleared' });
    await hover(newNews);
    await click(reset(newNews));
    await waitFor(async () => (await hotkeys())[newNews]?.key === '3'.charCodeAt(0), { what: 'New News pane back on Cmd+3' });

    await click(restoreDefaults);
    await waitFor(async () => (await hotkeys())[watchlist]?.key === f5, { what: 'the defaults restored' });
    assert.deepEqual(await hotkeys(), defaults);
    await key('alt+F4', await settingsWindow());
    await key('F5');
    await focusedWatchlist('F5');
  });
});

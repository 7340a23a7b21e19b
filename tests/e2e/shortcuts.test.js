// Every default shortcut pressed on the keyboard, and every item of the menu bar chosen from its
// opened menu, against the real program. The shortcuts come from the program's own catalogue, and
// each must have its effect stated here, so that a new one fails until it does; each is judged by
// what it changed in the program's account of itself (state, workspace, trading ticket) and by the
// windows it opened, which are closed again.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { after, before, describe, test } from 'node:test';

import { exchange } from './support/agent_socket.js';
import { startListening } from './support/app.js';
import { display } from './support/desktop.js';
import { menus } from './support/menus.js';
import { isolatedHome, waitFor } from './support/programs.js';

const settingsSurface = 0x7fffffff;

// xdotool's names for a chord's parts: Cmd is the Ctrl key here and Ctrl the Super key.
const modifierKeys = { Cmd: 'ctrl', Ctrl: 'super', Alt: 'alt', Shift: 'shift' };
const keyNames = {
  Tab: 'Tab',
  Enter: 'Return',
  Escape: 'Escape',
  Space: 'space',
  Backspace: 'BackSpace',
  Delete: 'Delete',
  ArrowUp: 'Up',
  ArrowDown: 'Down',
  ArrowLeft: 'Left',
  ArrowRight: 'Right',
  Home: 'Home',
  End: 'End',
  PageUp: 'Prior',
  PageDown: 'Next',
  Comma: 'comma',
  Period: 'period',
  Slash: 'slash',
  Plus: 'plus',
  Minus: 'minus',
};
function keysOf(chord) {
  const parts = chord.split('+');
  const key = parts.pop();
  const name = keyNames[key] ?? (/^F\d+$/.test(key) ? key : key.toLowerCase());
  return [...parts.map((part) => modifierKeys[part]), name].join('+');
}

const count = (look, kind) => look.workspace.panes.filter((pane) => pane.kind === kind).length;
const docked = (look) => look.workspace.panes.filter((pane) => !pane.floating);
const mainWindow = (look) => look.state.native_ui.windows.find((w) => w.surface === 3);
const settingsOpen = (look) => look.state.native_ui.windows.some((w) => w.surface === settingsSurface && w.visible);
const groupOf = (look, id) => look.groups.find((group) => group.panes.includes(id));
const portfolioView = (look) => look.workspace.panes.find((pane) => pane.kind === 'portfolio')?.portfolio?.view;

// What a new pane of a kind looks like: one more of that kind, and it has the focus.
const added = (kind) => ({ check: (was, now) => count(now, kind) === count(was, kind) + 1 && now.focused?.kind === kind });
// A panel that is opened, or found and focused when there is one.
const opened = (kind) => ({
  check: (was, now) => now.focused?.kind === kind && count(now, kind) >= Math.max(1, count(was, kind)),
});
const toggled = (read) => ({ check: (was, now) => read(now) !== read(was) });
// A chart command acts on the focused chart and leaves the focus there.
const onChart = (check) => (was, now) => now.workspace.focused === was.workspace.focused && check(was, now);

describe('every shortcut and menu item', { timeout: 600_000 }, () => {
  const shown = display();
  let home;
  let app;
  let socket;
  let window;

  const rpc = async (method, args = {}) => JSON.parse(await exchange(socket, `${JSON.stringify({ method, ...args })}\n`));
  const run = async (command) => {
    const reply = await rpc('command', { command });
    assert.equal(reply.ok, true, `${command}: ${reply.error}`);
  };
  const look = async () => {
    const [state, { workspace, groups, layouts }, crypto] = await Promise.all([
      rpc('state'),
      rpc('workspace'),
      rpc('crypto', { operation: 'state' }),
    ]);
    const focused = workspace.panes.find((pane) => pane.id === workspace.focused);
    return { state, workspace, groups, layouts, focused, draft: crypto.draft };
  };
  const key = async (keys, into = window) => {
    await shown.xdotool('windowactivate', '--sync', into);
    await shown.xdotool('key', '--clearmodifiers', keys);
  };
  // Waits until `check` (was, now) holds for a fresh look; resolves with that look.
  const becomes = (was, check, what) =>
    waitFor(
      async () => {
        const now = await look();
        return check(was, now) && now;
      },
      { what, timeoutMs: 15_000, intervalMs: 100 },
    );
  // The window manager closes a window as its close button does.
  const closeWindow = async (id) => {
    await shown.xdotool('windowactivate', '--sync', id);
    await shown.xdotool('key', 'alt+F4');
  };
  const newWindow = async (before) => {
    const ids = await shown.windowsOf(app.child.pid, before.length + 1);
    return ids.find((id) => !before.includes(id));
  };
  const windowIds = async () =>
    (await shown.xdotool('search', '--onlyvisible', '--pid', app.child.pid).catch(() => '')).trim().split('\n').filter(Boolean);

  // Nothing left over from the last step: no palette or settings window, no draft in the
  // command field and the keyboard in the main window.
  const calm = async () => {
    let now = await look();
    if (now.state.native_ui.palette?.visible) {
      await shown.xdotool('key', 'Escape');
      now = await becomes(now, (_, n) => !n.state.native_ui.palette?.visible, 'the palette closed');
    }
    if (settingsOpen(now)) {
      await run('CLOSE');
      now = await becomes(now, (_, n) => !settingsOpen(n), 'the settings window closed');
    }
    if (now.state.native_ui.command.focused || now.state.native_ui.command.draft) {
      // Escape in an empty field is the chart's own Escape; with text it leaves the field.
      await shown.xdotool('windowactivate', '--sync', window);
      if (!now.state.native_ui.command.draft) await shown.xdotool('type', 'x');
      await shown.xdotool('key', 'Escape');
      const left = (_, n) => !n.state.native_ui.command.focused && !n.state.native_ui.command.draft;
      now = await becomes(now, left, 'the command field left');
    }
    await shown.xdotool('windowactivate', '--sync', window);
    return now;
  };
  // The last docked chart gets the focus, so that a chart command for the first would show.
  const focusChart = async () => {
    const now = await look();
    const chart = docked(now).findLast((pane) => pane.kind === 'chart');
    if (chart && now.focused?.id === chart.id) return;
    await run(chart ? `FOCUS ${chart.id}` : 'NEW CHART');
  };
  const saveNamed = async (names) => {
    for (const name of names) await run(`LAYOUT SAVE ${name}`);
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

  // What each shortcut's command does. A command missing here (a new shortcut) must still change
  // what the program reports.
  const shortcutEffects = {
    HELP: opened('help'),
    CONG: opened('congress'),
    POL: opened('politicians'),
    ALRT: opened('alerts'),
    WL: opened('watchlist'),
    // Filings come from the network, which an offline run says it does not have.
    REFRESH: { check: (_, now) => now.state.status === 'Offline' && now.state.status_error },
    TIMING: toggled((look) => look.state.frame_timing.visible),
    PORT: opened('portfolio'),
    POS: { check: (_, now) => now.focused?.kind === 'portfolio' && portfolioView(now) === 'positions' },
    ORD: { check: (_, now) => now.focused?.kind === 'portfolio' && portfolioView(now) === 'orders' },
    BUY: { prepare: () => run('SELL'), check: (_, now) => now.focused?.kind === 'portfolio' && now.draft?.side === 'buy' },
    SELL: { prepare: () => run('BUY'), check: (_, now) => now.focused?.kind === 'portfolio' && now.draft?.side === 'sell' },
    'FOCUS NEXT': { check: (was, now) => now.workspace.focused === next(was, 1) },
    'FOCUS PREV': { check: (was, now) => now.workspace.focused === next(was, -1) },
    SIDEBAR: toggled((look) => look.state.sidebar.visible),
    'THEME NEXT': toggled((look) => look.state.theme),
    'SIDEBAR SWAP': toggled((look) => look.state.sidebar.side),
    'SPLIT RIGHT': { prepare: focusChart, check: (was, now) => split(was, now, 'x') },
    'SPLIT DOWN': { prepare: focusChart, check: (was, now) => split(was, now, 'y') },
    'NEW TAB CHART': {
      check: (was, now) =>
        count(now, 'chart') === count(was, 'chart') + 1 && now.groups.length === was.groups.length &&
        groupOf(now, now.workspace.focused) === groupOf(now, was.workspace.focused),
    },
    CLOSE: {
      check: (was, now) =>
        now.workspace.panes.length === was.workspace.panes.length - 1 &&
        !now.workspace.panes.some((pane) => pane.id === was.workspace.focused),
    },
    POP: {
      prepare: focusChart,
      check: (was, now) =>
        now.workspace.panes.find((pane) => pane.id === was.workspace.focused)?.floating === true &&
        now.state.native_ui.windows.length === was.state.native_ui.windows.length + 1,
      // Closing the pane's window docks it back.
      window: true,
    },
    // Every change is saved as it is made, so the shortcut is seen on a workspace that no stored
    // layout holds: it is stored under the name an unnamed workspace gets.
    'LAYOUT SAVE': { prepare: () => unstored(), check: (was, now) => !saved(was) && saved(now) && now.workspace.name === 'Workspace' },
    SETTINGS: { check: (_, now) => settingsOpen(now), window: true },
    PALETTE: { check: (_, now) => now.state.native_ui.palette?.visible === true },
    'NEW CHART': added('chart'),
    'NEW WL': added('watchlist'),
    'NEW NEWS': added('news'),
    'NEW BOOK': added('book'),
    'NEW WEI': added('markets'),
    'NEW GC': added('curve'),
    'NEW CONG': added('congress'),
    'NEW POL': added('politicians'),
    'NEW ALRT': added('alerts'),
    'NEW SECF': added('search'),
    'NEW OMON': added('options'),
    TREND: { prepare: focusChart, check: onChart((_, now) => now.state.chart.tool === 'trend') },
    HL: { prepare: focusChart, check: onChart((_, now) => now.state.chart.tool === 'horizontal') },
    VL: { prepare: focusChart, check: onChart((_, now) => now.state.chart.tool === 'vertical') },
    FIB: { prepare: focusChart, check: onChart((_, now) => now.state.chart.tool === 'fib') },
    RESET: {
      prepare: async () => {
        await focusChart();
        const was = await look();
        await key('equal');
        await becomes(was, (w, n) => n.state.chart.count < w.state.chart.count, 'the chart zoomed in');
      },
      check: onChart((was, now) => now.state.chart.count > was.state.chart.count),
    },
    LOG: { prepare: focusChart, check: onChart(toggled((look) => look.state.chart.log).check) },
    MAGNET: { prepare: focusChart, check: onChart(toggled((look) => look.state.chart.magnet).check) },
    COMMAND: { check: (_, now) => now.state.native_ui.command.focused === 1 },
  };
  // Saved layout n is the nth of the layouts folder's list.
  for (let slot = 1; slot <= 9; ++slot) {
    shortcutEffects[`LAYOUT SLOT ${slot}`] = {
      prepare: async () => {
        const { layouts } = await rpc('workspace');
        if (layouts.length < 9) await saveNamed(Array.from({ length: 9 }, (_, i) => `Desk${i + 1}`));
        const { workspace, layouts: names } = await rpc('workspace');
        if (workspace.name === names[slot - 1]) await run(`LAYOUT ${names[slot % names.length]}`);
      },
      check: (_, now) => now.workspace.name === now.layouts[slot - 1],
    };
  }
  // The pane that FOCUS NEXT (1) or PREV (-1) gives: the next docked pane in pane order, round.
  const next = (look, step) => {
    const ids = docked(look).map((pane) => pane.id);
    const at = ids.indexOf(look.workspace.focused);
    return ids[(at + step + ids.length) % ids.length];
  };
  // One more group, beside (`x`) or below (`y`) the group that had the focus.
  const split = (was, now, axis) => {
    if (now.groups.length !== was.groups.length + 1) return false;
    const before = groupOf(was, was.workspace.focused).rect;
    const after = groupOf(now, now.workspace.focused)?.rect;
    return after !== undefined && after[axis] > before[axis];
  };
  const saved = (now) => now.layouts.includes(now.workspace.name) && !now.state.status_error;
  // Deletes the stored layout of the current workspace, which stays open without a name.
  const unstored = async () => {
    const { workspace, layouts } = await rpc('workspace');
    if (layouts.includes(workspace.name)) await run('LAYOUT DEL');
  };

  test('each default shortcut does what its catalogue row says', async () => {
    const { shortcut_actions: catalogue } = await rpc('state');
    assert.equal(catalogue.length, 53);
    assert.deepEqual(catalogue.map((row) => row.command).filter((command) => !shortcutEffects[command]), [], 'shortcuts without a stated effect');
    for (const row of catalogue) {
      const effect = shortcutEffects[row.command];
      await calm();
      await effect.prepare?.();
      await calm();
      const was = await look();
      const what = `${row.label} (${row.default_chord}, ${row.command})`;
      assert.equal(Boolean(effect.check(was, was)), false, `${what} already holds before the key`);
      const windowsBefore = effect.window ? await windowIds() : [];
      await key(keysOf(row.default_chord));
      await becomes(was, effect.check, what);
      if (effect.window) await closeWindow(await newWindow(windowsBefore));
    }
  });

  test('a shortcut pressed in a pane window acts on that pane', async () => {
    await calm();
    await focusChart();
    const before = await windowIds();
    await run('POP');
    const popout = await newWindow(before);
    const was = await look();
    assert.equal(was.focused.floating, true);
    await key('alt+l', popout);
    await becomes(was, onChart((w, n) => n.state.chart.log !== w.state.chart.log), 'a log scale on the chart of the pane window');
    await key('F1', popout);
    await becomes(was, (_, now) => now.focused?.kind === 'help', 'help from the pane window');
    await closeWindow(popout);
    await becomes(was, (_, now) => docked(now).length === now.workspace.panes.length, 'the pane docked back');
  });

  test('the menu items keep the keys that no default shortcut takes', async () => {
    const mainOf = (look) => mainWindow(look);
    const cases = [
      ['ctrl+alt+1', (_, now) => now.groups.length === 1],
      ['ctrl+alt+2', (_, now) => now.groups.length === 2],
      ['ctrl+alt+4', (_, now) => now.groups.length === 4],
      ['ctrl+plus', (was, now) => now.state.chart.count < was.state.chart.count, focusChart],
      ['ctrl+minus', (was, now) => now.state.chart.count > was.state.chart.count, focusChart],
      ['super+ctrl+f', (_, now) => mainOf(now).fullscreen === 1],
      ['super+ctrl+f', (_, now) => mainOf(now).fullscreen === 0],
      ['ctrl+m', (_, now) => mainOf(now).minimized],
    ];
    for (const [keys, check, prepare] of cases) {
      await calm();
      await prepare?.();
      const was = await look();
      await key(keys);
      await becomes(was, check, keys);
    }
    await shown.xdotool('windowactivate', '--sync', window);
    await becomes(null, (_, now) => !mainOf(now).minimized, 'the window back');

    // Save Workspace As asks for the name in a window of its own.
    await calm();
    const before = await windowIds();
    await key('ctrl+shift+s');
    await newWindow(before);
    await shown.xdotool('type', '--delay', 30, 'KeyDesk');
    await shown.xdotool('key', 'Return');
    await becomes(null, (_, now) => now.workspace.name === 'KeyDesk' && saved(now), 'the workspace saved as KeyDesk');
  });

  test('each menu item does what it says', async () => {
    const { choose } = menus({ shown, window, pid: app.child.pid, call: (request) => rpc(request.method, request) });
    const draftOf = (look) => look.state.native_ui.command.draft;
    const selected = (look) => look.state.native_ui.command.selection_length;
    const typeDraft = (text) => async () => {
      await shown.xdotool('windowactivate', '--sync', window);
      await shown.xdotool('type', '--delay', 30, text);
    };
    // From the chart's reset view, which an earlier item may have zoomed away from.
    const zoomIn = async () => {
      await focusChart();
      await run('RESET');
      let last = await look();
      await becomes(last, (_, now) => {
        const still = now.state.chart.count === last.state.chart.count;
        last = now;
        return still;
      }, 'the chart reset');
      const was = await look();
      await key('equal');
      await becomes(was, (w, n) => n.state.chart.count < w.state.chart.count, 'the chart zoomed in');
    };
    const chartFirst = (prepare) => async () => {
      await prepare();
      await focusChart();
    };
    // The windows from bottom to top, as the window manager stacks them.
    const stacking = async () => {
      const text = await new Promise((resolve, reject) =>
        execFile('xprop', ['-root', '_NET_CLIENT_LIST_STACKING'], (error, out) => (error ? reject(error) : resolve(out))),
      );
      return (text.match(/0x[0-9a-f]+/g) ?? []).map((id) => String(Number(id)));
    };
    // Each step: its menu item, what to set up first, what it must change (which must not hold
    // before the item), and whether it opens a window to close again, types into the command
    // field, keeps the field as the last step left it, or shows its effect in a later step or
    // only online.
    const steps = [
      ['Help', 'Command Reference', null, opened('help').check],
      ['qiv', 'About qiv', null, (_, now) => now.state.native_ui.about.visible, { window: true }],
      ['qiv', 'Settings…', null, (_, now) => settingsOpen(now), { window: true }],
      ['File', 'New Chart Tab', focusChart, shortcutEffects['NEW TAB CHART'].check],
      ['File', 'Split Right', focusChart, (was, now) => split(was, now, 'x')],
      ['File', 'Split Down', focusChart, (was, now) => split(was, now, 'y')],
      ['File', 'Pop Out Pane', focusChart, shortcutEffects.POP.check],
      [
        'File',
        'Dock Back',
        null,
        (was, now) => was.workspace.panes.some((pane) => pane.floating) && now.workspace.panes.every((pane) => !pane.floating),
      ],
      ['File', 'Close Pane', focusChart, shortcutEffects.CLOSE.check],
      ['File', 'Save Workspace', unstored, shortcutEffects['LAYOUT SAVE'].check],
      ['File', 'Save Workspace As…', null, (_, now) => now.workspace.name === 'MenuDesk' && saved(now), { prompt: 'MenuDesk' }],
      // The Edit items act on the command field: what Cut and Copy took is what Paste gives.
      ['Edit', 'Select All', typeDraft('DEF'), (_, now) => draftOf(now) === 'DEF' && selected(now) === 3, { typed: true }],
      ['Edit', 'Cut', null, (_, now) => draftOf(now) === '', { keep: true }],
      ['Edit', 'Paste', null, (_, now) => draftOf(now) === 'DEF', { keep: true }],
      ['Edit', 'Select All', typeDraft('ABC'), (_, now) => draftOf(now) === 'DEFABC' && selected(now) === 6, { keep: true }],
      // Copy leaves the field as it is; the Paste after it shows what it took.
      ['Edit', 'Copy', null, (_, now) => draftOf(now) === 'DEFABC', { keep: true, shownLater: true }],
      [
        'Edit',
        'Paste',
        () => shown.xdotool('key', 'BackSpace'),
        (_, now) => draftOf(now) === 'DEFABC' && selected(now) === 0,
        { keep: true },
      ],
      ['View', 'Command Palette', null, shortcutEffects.PALETTE.check],
      ['View', 'Focus Symbol', null, shortcutEffects.COMMAND.check],
      ['View', 'Toggle Sidebar', null, shortcutEffects.SIDEBAR.check],
      ['View', 'Enter Full Screen', null, (_, now) => mainWindow(now).fullscreen === 1],
      ['View', 'Enter Full Screen', null, (_, now) => mainWindow(now).fullscreen === 0],
      ['View', 'Dark', () => run('THEME LIGHT'), (_, now) => now.state.theme === 'dark'],
      ['View', 'Light', null, (_, now) => now.state.theme === 'light'],
      ['Workspace', 'Single Chart', null, (_, now) => now.groups.length === 1],
      ['Workspace', 'Two Columns', null, (_, now) => now.groups.length === 2],
      ['Workspace', 'Four Charts', null, (_, now) => now.groups.length === 4],
      ['Workspace', 'Workspaces', null, (_, now) => settingsOpen(now), { window: true }],
      // Offline there is nothing to ask again: the chart keeps its bars and shows no error. The
      // online chart tests see the request the item sends.
      [
        'Chart',
        'Refresh Market Data',
        focusChart,
        onChart((was, now) => !now.state.status_error && now.state.chart.total === was.state.chart.total),
        { seenOnline: true },
      ],
      ['Chart', 'Zoom In', focusChart, (was, now) => now.state.chart.count < was.state.chart.count],
      ['Chart', 'Zoom Out', focusChart, (was, now) => now.state.chart.count > was.state.chart.count],
      ['Chart', 'Reset Chart', zoomIn, (was, now) => now.state.chart.count > was.state.chart.count],
      ['Chart', 'Trend Line', focusChart, shortcutEffects.TREND.check],
      ['Chart', 'Horizontal Line', focusChart, shortcutEffects.HL.check],
      ['Chart', 'Vertical Line', focusChart, shortcutEffects.VL.check],
      ['Chart', 'Fibonacci', focusChart, shortcutEffects.FIB.check],
      ['Chart', 'Magnet', focusChart, shortcutEffects.MAGNET.check],
      ['Chart', 'Buy Ticket', chartFirst(() => run('SELL')), shortcutEffects.BUY.check],
      ['Chart', 'Sell Ticket', chartFirst(() => run('BUY')), shortcutEffects.SELL.check],
      ['Window', 'Minimize', null, (_, now) => mainWindow(now).minimized, { restore: true }],
      ['Window', 'Zoom', null, (was, now) => mainWindow(now).zoomed !== mainWindow(was).zoomed],
      ['Window', 'Zoom', null, (was, now) => mainWindow(now).zoomed !== mainWindow(was).zoomed],
    ];
    for (const [menu, title, prepare, check, options = {}] of steps) {
      if (!options.keep) await calm();
      await prepare?.();
      if (!options.keep && !options.typed) await calm();
      const was = await look();
      if (!options.shownLater && !options.seenOnline) assert.equal(Boolean(check(was, was)), false, `${menu} › ${title} already holds before the item`);
      const windowsBefore = options.window || options.prompt ? await windowIds() : [];
      await choose(menu, title);
      if (options.prompt) {
        await newWindow(windowsBefore);
        await shown.xdotool('type', '--delay', 30, options.prompt);
        await shown.xdotool('key', 'Return');
      }
      await becomes(was, check, `${menu} › ${title}`);
      if (options.window) await closeWindow(await newWindow(windowsBefore));
      if (options.restore) {
        await shown.xdotool('windowactivate', '--sync', window);
        // An activation that reaches the window manager while it is still iconifying the window
        // is lost under load: the user asks again until the window is back, by activating it and,
        // failing that, by mapping it, which the window manager takes as a request to restore it.
        // The window is back once the program says so, or once the display shows it again after
        // hiding it, or shows it still after three asks (the window manager never hid it).
        let asked = 0;
        let hidden = false;
        await waitFor(
          async () => {
            const now = await look();
            const visible = (await shown.xdotool('search', '--onlyvisible', '--pid', app.child.pid).catch(() => ''))
              .split('\n')
              .includes(String(window));
            hidden ||= !visible;
            if (!mainWindow(now).minimized || (visible && (hidden || asked >= 3))) return now;
            await shown.xdotool(++asked % 2 === 0 ? 'windowmap' : 'windowactivate', window);
            return false;
          },
          { what: 'the window back from the dock', timeoutMs: 15_000, intervalMs: 1_000 },
        );
      }
    }

    // A pane's window under another program's: bringing all to front puts it on top again.
    await calm();
    const beforePop = await windowIds();
    await focusChart();
    await run('POP');
    const popout = await newWindow(beforePop);
    const other = spawn('xmessage', ['-title', 'covering', 'covering'], { stdio: 'ignore' });
    try {
      const found = await waitFor(() => shown.xdotool('search', '--onlyvisible', '--name', '^covering$').catch(() => ''), {
        what: 'the other window',
      });
      const covering = found.trim().split('\n')[0];
      const above = async (upper, lower) => {
        const order = await stacking();
        return order.indexOf(upper) > order.indexOf(lower);
      };
      await waitFor(() => above(covering, popout), { what: 'the pane window covered' });
      await choose('Window', 'Bring All to Front');
      await waitFor(() => above(popout, covering), { what: 'the pane window in front' });
    } finally {
      other.kill();
    }

    await choose('qiv', 'Quit qiv');
    assert.deepEqual(await app.exited, { code: 0, signal: null });
  });
});

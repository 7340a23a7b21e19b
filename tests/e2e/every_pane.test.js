// Every pane kind, every control and every tool, driven through qiv-mcp with the official MCP
// client: each of the 21 pane kinds is opened, every control it shows and every item of their
// menus is pressed, the shared chrome's controls are pressed once, and each of the 21 tools is
// called. A press may be refused for a reason of its own (a field wants text, an order wants a
// wallet), named by its error, but none may answer "Unknown action", and no tool may meet an
// unknown method. Beyond that it proves no behaviour: the panes' own tests do.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { startListening } from './support/app.js';
import { display } from './support/desktop.js';
import { isolatedHome, programPath, waitFor } from './support/programs.js';

// The command that opens each pane kind, by the kind's tag.
const openers = {
  chart: 'NEW CHART',
  markets: 'NEW WEI',
  congress: 'NEW CONG',
  ticker: 'AAPL CONG',
  // Offline the database knows no politician, so the profile opens on its failure and the command
  // says so.
  profile: 'POL P000197',
  politicians: 'NEW POL',
  alerts: 'NEW ALRT',
  watchlist: 'NEW WL',
  help: 'NEW HELP',
  curve: 'NEW GC',
  search: 'SECF apple',
  news: 'NEW NEWS',
  book: 'NEW BOOK',
  settings: 'PREFS',
  options: 'NEW OMON',
  portfolio: 'NEW PORT',
  tape: 'NEW TAPE',
  heatmap: 'NEW MHEAT',
  radar: 'NEW RADAR',
  funding: 'NEW FUNDING',
  volatility: 'NEW VOLMAP',
};
const settingsPaneId = 130001;

// Pane-local ids of the tab strip's controls, which every pane shares and one pass presses.
const firstPaneAction = 100000;
const paneActionSpan = 16384;
const local = (action) => (action < firstPaneAction ? action : (action - firstPaneAction) % paneActionSpan);
const tabStrip = new Set([9001, 9002, 9003, 9004, 9005]);
// Presses that close or move the pane under test go last.
const closing = /^(Close|Close Tab|Close Other Tabs|Pop Out to Window|Dock|Delete)$/;

// The leaf items of a control's menu, in order.
function leaves(menu) {
  if (!menu) return [];
  return menu.flatMap((item) => (item.children ? leaves(item.children) : item.separator ? [] : [item]));
}

describe('every pane, control and tool', { timeout: 15 * 60_000 }, () => {
  let home;
  let app;
  let client;
  let shown;
  const unknown = [];
  const refusals = new Map();
  const prompts = [];
  const counts = { panes: 0, presses: 0, tools: 0 };

  const call = async (name, args = {}) => {
    const result = await client.callTool({ name, arguments: args }, undefined, { timeout: 20_000 });
    return { result, reply: result.structuredContent ?? {}, text: result.content?.[0]?.text ?? '' };
  };
  const tool = async (name, args = {}) => {
    const { reply, text } = await call(`terminal_${name}`, args);
    assert.equal(reply.ok, true, `${name} ${JSON.stringify(args)}: ${text}`);
    return reply;
  };
  // The state once the native layer shows every listed control, so that each has its token.
  const settledState = () =>
    waitFor(
      async () => {
        const state = await tool('state');
        return state.controls.every((c) => c.token !== '0') && state;
      },
      { what: 'every control shown' },
    );

  // The visible windows of the program.
  const windows = async () =>
    (await shown.xdotool('search', '--onlyvisible', '--pid', app.child.pid).catch(() => '')).trim().split('\n').filter(Boolean);

  // While `pending` is unanswered, a window that was not there before the press (a modal prompt
  // or file panel) is closed with Escape; resolves with its name, if there was one.
  const closeDialogs = async (pending, before) => {
    let answered = false;
    pending.then(() => (answered = true), () => (answered = true));
    let closed;
    for (let waited = 0; !answered; waited += 100) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      if (answered || waited < 1000) continue;
      for (const window of (await windows()).filter((w) => !before.includes(w))) {
        closed = (await shown.xdotool('getwindowname', window).catch(() => '')).trim();
        await shown.xdotool('key', '--window', window, 'Escape').catch(() => {});
      }
    }
    return closed;
  };

  // Presses `control` (or its menu item), closing any window the press leaves open, and records
  // a refusal by its error.
  const press = async (control, item, where) => {
    const args = { action: control.action, expected_control_token: control.token };
    if (item) args.menu_index = item.index;
    const what = `${where.name}: ${control.label}${item ? ` > ${item.label}` : ''}`;
    ++counts.presses;
    const before = await windows();
    const pending = call('terminal_action', args);
    const dialog = await closeDialogs(pending, before);
    if (dialog) prompts.push(`${what} (${dialog})`);
    const { reply, text } = await pending;
    if (reply.ok) return;
    const error = reply.error ?? text;
    assert.match(error, /^[A-Z][A-Za-z]+$/, `${what} is refused by an error name`);
    if (/Unknown action|UnknownMethod/.test(error)) unknown.push(what);
    if (!refusals.has(error)) refusals.set(error, []);
    refusals.get(error).push(what);
  };

  // Presses every control that `belongs` picks out of the state, and each item of their menus,
  // until none is left unpressed or `alive` says the surface is gone. A control is known by its
  // local id and label, so a row that moves is not pressed twice; rows that presses add (a copied
  // layout, a new watchlist entry) are pressed up to `limit` presses in all.
  const pressAll = async (belongs, alive, where, limit = 400) => {
    const done = new Set();
    let restores = 0;
    let scrolls = 0;
    const menuOnly = new Set([207, 1999, 9003, 9005, 9010]);
    let pressed = 0;
    while (pressed < limit) {
      const state = await settledState();
      if (!(await alive(state))) return pressed;
      // A press that raised another tab over the pane: its own tab brings it back.
      const tab = state.controls.find((c) => c.pane_id === where.id && local(c.action) === 9001 && !c.selected);
      if (tab && !state.controls.some(belongs) && restores++ < 20) {
        await call('terminal_action', { action: tab.action, expected_control_token: tab.token });
        continue;
      }
      const pending = state.controls
        .filter(belongs)
        .flatMap((control) => {
          const items = leaves(control.menu).map((item) => ({ control, item }));
          return control.menu && menuOnly.has(local(control.action)) ? items : [{ control }, ...items];
        })
        .map((entry) => ({ ...entry, key: `${local(entry.control.action)}|${entry.control.label}|${entry.item?.index ?? ''}` }))
        .filter((entry) => !done.has(entry.key));
      // A list or a long page shows more once scrolled down.
      if (!pending.length && where.id && scrolls++ < 8) {
        await call('terminal_pointer', { kind: 'scroll', x: 200, y: 300, dx: 0, dy: -1000, pane_id: where.id });
        continue;
      }
      if (!pending.length) return pressed;
      // From the last control up, so that a section's own controls are pressed before the
      // navigation above them leaves the section.
      const next = pending.findLast((entry) => !closing.test(entry.item?.label ?? entry.control.label)) ?? pending[0];
      done.add(next.key);
      await press(next.control, next.item, where);
      ++pressed;
    }
    return pressed;
  };

  before(async () => {
    home = await isolatedHome();
    const socket = `${home.env.XDG_RUNTIME_DIR}/agent/rpc.sock`;
    ({ app } = await startListening(home, { env: { QIV_KESTO_SOCKET: socket } }));
    shown = display();
    await shown.windowOf(app.child.pid);
    client = new Client({ name: 'qiv-e2e', version: '1.0.0' });
    const env = { ...home.env, QIV_KESTO_SOCKET: socket };
    await client.connect(new StdioClientTransport({ command: programPath('qiv-mcp'), env, stderr: 'pipe' }));
  });
  after(async () => {
    console.log(`panes ${counts.panes}, presses ${counts.presses}, tools ${counts.tools}`);
    for (const what of prompts) console.log(`opened a window: ${what}`);
    for (const [error, where] of refusals) console.log(`refused (${where.length}) ${error}: ${where.slice(0, 6).join('; ')}`);
    await client?.close();
    await app?.stop();
    await home?.cleanup();
  });

  for (const [kind, opener] of Object.entries(openers)) {
    test(`no control of the ${kind} pane is an unknown action`, async () => {
      const before = unknown.length;
      await tool('command', { command: `LAYOUT NEW Pane ${kind}` });
      const opened = (await call('terminal_command', { command: opener })).reply;
      assert.ok(opened.ok || (kind === 'profile' && opened.error === 'CongressUnavailable'), `${opener}: ${JSON.stringify(opened)}`);
      let id = settingsPaneId;
      if (kind !== 'settings') {
        const { workspace } = await tool('workspace');
        const pane = workspace.panes.find((p) => p.id === workspace.focused);
        assert.equal(pane?.kind, kind, `${opener} focuses a ${kind} pane`);
        id = pane.id;
      }
      // A new group fades in; its controls are listed once the native layer shows them.
      await waitFor(async () => (await settledState()).controls.some((c) => c.pane_id === id), {
        what: `the controls of the ${kind} pane`,
      });
      ++counts.panes;
      const alive = async (state) =>
        kind === 'settings'
          ? state.controls.some((c) => c.pane_id === id)
          : (await tool('workspace')).workspace.panes.some((p) => p.id === id);
      const pressed = await pressAll((c) => c.pane_id === id && !tabStrip.has(local(c.action)), alive, { name: kind, id });
      console.log(`${kind}: ${pressed} presses`);
      // Offline the profile opens on its failure, with no controls of its own.
      if (kind !== 'profile') assert.ok(pressed > 0, `the ${kind} pane has controls to press`);
      assert.deepEqual(unknown.slice(before), []);
    });
  }

  test('no control of the sidebar, the toolbar and the tab strip is an unknown action', async () => {
    const before = unknown.length;
    await tool('command', { command: 'LAYOUT NEW Chrome' });
    const { workspace } = await tool('workspace');
    const first = workspace.focused;
    await pressAll(
      (c) => c.pane_id === first && tabStrip.has(local(c.action)),
      async () => (await tool('workspace')).workspace.panes.some((p) => p.id === first),
      { name: 'tab strip' },
    );
    await tool('command', { command: 'LAYOUT NEW Chrome 2' });
    console.log(`chrome: ${await pressAll((c) => c.pane_id === null, async () => true, { name: 'chrome' }, 300)} presses`);
    assert.deepEqual(unknown.slice(before), []);
  });

  test('each of the 21 tools answers, none with an unknown method', async () => {
    await tool('command', { command: 'LAYOUT NEW Tools' });
    // The presses above may have left the market data on the testnet.
    await tool('set_field', { field: 'crypto.data_network', value: 'live' });
    const chart = (await tool('workspace')).workspace.focused;
    await tool('command', { command: 'NEW NEWS' });
    const news = (await tool('workspace')).workspace.focused;
    const state = await settledState();
    const control = state.controls.find((c) => c.label === '2' && c.surface === 2);
    // Those that open or focus panes come last, so that the readers find theirs in view.
    const calls = {
      terminal_data: { operation: 'catalog' },
      terminal_crypto: { operation: 'state' },
      terminal_ui: { operation: 'state' },
      terminal_set_field: { field: 'pane.title', value: 'Headlines', pane_id: news },
      terminal_congress: {},
      terminal_portfolio: {},
      terminal_market_data: { pane_id: news },
      terminal_live_view: { pane_id: chart },
      terminal_execution_preview: {},
      terminal_flow_cursor: { operation: 'state', pane_id: chart },
      terminal_order_flow: { pane_id: chart },
      terminal_workspace: {},
      terminal_state: {},
      terminal_watchlist: {},
      terminal_quotes: {},
      terminal_bars: { pane_id: chart },
      terminal_pointer: { kind: 'move', x: 40, y: 40, pane_id: chart },
      terminal_action: { action: control.action, expected_control_token: control.token },
      terminal_command: { command: 'HELP' },
      terminal_show_market: { contract: 'BTC', network: 'live', pane: 'chart' },
      terminal_prepare_trade: {
        expected_network: 'testnet', expected_venue: 'hyperliquid', market: 'BTC', side: 'buy', kind: 'market',
        amount: '10', amount_kind: 'margin', leverage: 1, margin_mode: 'cross', rationale: 'check', evidence: 'none',
      },
    };
    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((t) => t.name).sort(), Object.keys(calls).sort());
    const unanswered = [];
    const refused = [];
    for (const [name, args] of Object.entries(calls)) {
      const { result, text } = await call(name, args);
      ++counts.tools;
      if (/Unknown (action|method|tool)|UnknownMethod/.test(text)) unanswered.push(`${name}: ${text}`);
      else if (result.isError) refused.push(`${name}: ${text}`);
    }
    assert.deepEqual(unanswered, []);
    // Every tool but the trade is carried out; the trade names the test network while the market
    // data is on the live one, and is refused for that.
    assert.equal(refused.length, 1, refused.join('\n'));
    assert.match(refused[0], /^terminal_prepare_trade: .*WrongProposalScope/);
    const { workspace } = await tool('workspace');
    assert.equal(workspace.panes.find((p) => p.id === news).title, 'Headlines');
  });

  // On the sanitizer build (QIV_BIN_DIR=build/asan/bin) every press above ran under its checks.
  test('the program still runs, with nothing reported', () => {
    const report = app.stderr().match(/(AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:)[^\n]*/);
    assert.equal(report, null, report?.[0]);
    assert.equal(app.child.exitCode, null);
  });
});

// An agent drives the real application through qiv-mcp with the official MCP client: it reads the
// state and the workspace, presses controls by their tokens, points at panes and sets fields,
// and sees each change in the next reply.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { startListening } from './support/app.js';
import { isolatedHome, programPath, waitFor } from './support/programs.js';

describe('agent methods', { timeout: 60_000 }, () => {
  let home;
  let app;
  let client;

  // Calls a tool and returns the application's reply object; `failing` expects an error reply.
  const tool = async (name, args = {}, { failing = false } = {}) => {
    const result = await client.callTool({ name: `terminal_${name}`, arguments: args });
    assert.equal(result.isError ?? false, failing, `${name} ${JSON.stringify(args)}: ${result.content?.[0]?.text}`);
    assert.equal(result.structuredContent.ok, !failing);
    assert.equal(JSON.stringify(result.structuredContent), result.content[0].text, 'the reply is relayed as it came');
    return result.structuredContent;
  };
  const control = (state, predicate, what) => {
    const found = state.controls.find(predicate);
    assert.ok(found, `a visible ${what}`);
    return found;
  };
  const press = (target, extra = {}) =>
    tool('action', { action: target.action, expected_control_token: target.token, ...extra });
  const paneOf = (workspace, id) => workspace.workspace.panes.find((pane) => pane.id === id);

  before(async () => {
    home = await isolatedHome();
    const socket = `${home.env.XDG_RUNTIME_DIR}/agent/rpc.sock`;
    ({ app } = await startListening(home, { env: { QIV_KESTO_SOCKET: socket } }));
    client = new Client({ name: 'qiv-e2e', version: '1.0.0' });
    const env = { ...home.env, QIV_KESTO_SOCKET: socket };
    await client.connect(new StdioClientTransport({ command: programPath('qiv-mcp'), env, stderr: 'pipe' }));
  });
  after(async () => {
    await client?.close();
    await app?.stop();
    await home?.cleanup();
  });

  test('the state describes the window, the bound pane and every visible control', async () => {
    // Before the first tick the core lists controls the native layer may not show yet.
    const state = await waitFor(async () => {
      const current = await tool('state');
      return current.controls.every((c) => c.token !== '0') && current;
    });
    assert.equal(state.panel, 'chart');
    assert.equal(state.symbol, 'AAPL');
    assert.equal(state.panels.length, 5);
    assert.deepEqual(state.panels[0], { x: 0, y: 0, w: 1440, h: 940 });
    assert.equal(state.shortcut_actions.length, 53);
    assert.match(state.native_ui.revision, /^[0-9]+$/, 'the native layer\'s own state');
    assert.ok(state.controls.length > 10);
    for (const entry of state.controls) assert.match(entry.token, /^[1-9][0-9]{0,19}$/, entry.label);
    const tab = control(state, (c) => c.pane_id === 1 && c.label.startsWith('AAPL'), 'tab of pane 1');
    assert.equal(tab.surface, 3);
    assert.ok(Array.isArray(tab.menu), 'the tab carries its menu');
  });

  test('the workspace lays out the docked panes', async () => {
    const { workspace, groups, dividers, layouts, quotes_total: quotes } = await tool('workspace');
    assert.equal(workspace.focused, 1);
    assert.deepEqual(workspace.panes.map((pane) => pane.id), [1]);
    assert.equal(groups.length, 1);
    assert.deepEqual(groups[0].panes, [1]);
    assert.equal(groups[0].content.y, groups[0].rect.y + 1 + 26);
    assert.deepEqual(dividers, []);
    assert.ok(Array.isArray(layouts));
    assert.equal(quotes, 0);
  });

  test('a control is pressed by its token, and a token that is not current is refused', async () => {
    const state = await tool('state');
    const twoColumns = control(state, (c) => c.surface === 2 && c.label === '2', 'grid preset "2"');
    const stale = String(BigInt(twoColumns.token) + 1n);
    assert.deepEqual(await tool('action', { action: twoColumns.action, expected_control_token: stale }, { failing: true }), {
      ok: false,
      error: 'StaleControlToken',
    });
    const after = await press(twoColumns);
    assert.ok(after.controls.some((c) => c.pane_id === 2), 'the reply is the state with the new pane');
    const { workspace, groups, dividers } = await tool('workspace');
    assert.equal(workspace.panes.length, 2);
    assert.equal(groups.length, 2);
    assert.equal(dividers[0].direction, 'row');

    assert.deepEqual(await tool('action', { action: 2_000_000_000, expected_control_token: '1' }, { failing: true }), {
      ok: false,
      error: 'ControlNotVisible',
    });
    // The new group fades in; its controls get tokens once the native layer shows them.
    await waitFor(async () => (await tool('state')).controls.some((c) => c.pane_id === 2 && c.token !== '0'), {
      what: 'the controls of pane 2',
    });
  });

  test('a click on a pane focuses it; a move does not', async () => {
    assert.equal((await tool('workspace')).workspace.focused, 1);
    await tool('pointer', { kind: 'move', x: 40, y: 40, pane_id: 2 });
    assert.equal((await tool('workspace')).workspace.focused, 1);
    await tool('pointer', { kind: 'click', x: 40, y: 40, pane_id: 2 });
    assert.equal((await tool('workspace')).workspace.focused, 2);
    await tool('pointer', { kind: 'click', x: 40, y: 40, pane_id: 1 });
    assert.equal((await tool('workspace')).workspace.focused, 1);
    assert.deepEqual(await tool('pointer', { kind: 'click', x: 40, y: 40, pane_id: 9 }, { failing: true }), {
      ok: false,
      error: 'UnknownPane',
    });
  });

  test('a command runs as the command bar runs it', async () => {
    const state = await tool('command', { command: 'ETHUSD' });
    assert.equal(state.symbol, 'ETHUSD');
    assert.equal(paneOf(await tool('workspace'), 1).symbol, 'ETHUSD');
    const refused = await tool('command', { command: 'NO SUCH THING AT ALL' }, { failing: true });
    assert.match(refused.error, /^[A-Z][A-Za-z]+$/, 'an error name');
    assert.equal((await tool('state')).status, refused.error);
  });

  test('a field is set by name, and a control whose label changed gets a new token', async () => {
    const tabOf = (pane) => 100_000 + pane * 16_384 + 9001;
    const before = await tool('state');
    const tab = control(before, (c) => c.action === tabOf(2), 'tab of pane 2');
    const renamed = await tool('set_field', { field: 'pane.title', value: 'Second', pane_id: 2 });
    assert.equal(paneOf(await tool('workspace'), 2).title, 'Second');
    const retitled = control(renamed, (c) => c.action === tabOf(2), 'renamed tab');
    assert.match(retitled.label, /^Second/);
    assert.notEqual(retitled.token, tab.token);
    assert.deepEqual(await tool('action', { action: tab.action, expected_control_token: tab.token }, { failing: true }), {
      ok: false,
      error: 'StaleControlToken',
    });
  });

  test('a chart takes its studies by name', async () => {
    const state = await tool('set_field', { field: 'chart.studies', value: 'SMA 20; RSI 14', pane_id: 1 });
    assert.equal(state.panel, 'chart');
    assert.equal(state.chart.studies.len, 2);
    assert.ok(state.chart.total > 0, 'offline, the chart shows sample history');
    assert.equal(state.source, 'sample');
    assert.deepEqual(await tool('set_field', { field: 'chart.studies', value: 'NOPE 3' }, { failing: true }), {
      ok: false,
      error: 'UnknownStudy',
    });
  });

  test('a menu item is chosen by its index', async () => {
    const paneControl = (pane, local) => 100_000 + pane * 16_384 + local;
    const item = (nodes, label) => {
      for (const node of nodes ?? []) {
        if (node.label?.endsWith(label)) return node;
        const found = item(node.children, label);
        if (found) return found;
      }
      return null;
    };
    const state = await tool('state');
    const addTab = control(state, (c) => c.action === paneControl(1, 9003), 'add-tab button of pane 1');
    assert.deepEqual(await tool('action', { action: addTab.action, expected_control_token: addTab.token }, { failing: true }), {
      ok: false,
      error: 'MenuSelectionRequired',
    });
    const tab = control(state, (c) => c.action === paneControl(1, 9001), 'tab of pane 1');
    const red = item(tab.menu, 'Red');
    assert.ok(red, 'the link group items');
    const linked = await press(tab, { menu_index: red.index });
    assert.equal(paneOf(await tool('workspace'), 1).link, 'red');
    // The menu now checks "Red", so the tab is another control to an agent.
    const relinked = control(linked, (c) => c.action === tab.action, 'linked tab');
    assert.notEqual(relinked.token, tab.token);
    const rename = item(relinked.menu, 'Rename Tab…');
    const renameRequest = { action: tab.action, expected_control_token: relinked.token, menu_index: rename.index };
    assert.deepEqual(await tool('action', renameRequest, { failing: true }), {
      ok: false,
      error: 'InputRequiredUsePaneTitleField',
    });
  });

  test('fields of panels that are not shown are refused', async () => {
    assert.deepEqual(await tool('set_field', { field: 'security.query', value: 'BTC' }, { failing: true }), {
      ok: false,
      error: 'SearchNotVisible',
    });
    const state = await tool('state');
    assert.equal(state.status, 'SearchNotVisible');
    assert.equal(state.status_error, true);
  });
});

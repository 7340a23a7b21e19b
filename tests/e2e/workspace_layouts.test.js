// An agent keeps named layouts through qiv-mcp with the official MCP client: saves, switches,
// renames, duplicates, deletes, exports and imports them; damaged and hostile files are refused
// by name and left as they are; and after a quit or a kill the workspace, popouts included,
// comes back as it was.
import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { appPaths, snapshot, startListening } from './support/app.js';
import { isolatedHome, programPath, waitFor } from './support/programs.js';

const tabMenu = 9001;
const popOutItem = 401;
const paneAction = (pane, local) => 100_000 + pane * 16_384 + local;

describe('layouts and restarts', { timeout: 120_000 }, () => {
  let home;
  let app;
  let client;
  let layoutsFolder;

  const connect = async () => {
    const socket = `${home.env.XDG_RUNTIME_DIR}/agent/rpc.sock`;
    ({ app } = await startListening(home, { env: { QIV_KESTO_SOCKET: socket } }));
    client = new Client({ name: 'qiv-e2e', version: '1.0.0' });
    const env = { ...home.env, QIV_KESTO_SOCKET: socket };
    await client.connect(new StdioClientTransport({ command: programPath('qiv-mcp'), env, stderr: 'pipe' }));
  };
  const disconnect = async () => {
    await client?.close();
    client = null;
  };
  const tool = async (name, args = {}, { failing = false } = {}) => {
    const result = await client.callTool({ name: `terminal_${name}`, arguments: args });
    assert.equal(result.isError ?? false, failing, `${name} ${JSON.stringify(args)}: ${result.content?.[0]?.text}`);
    return result.structuredContent;
  };
  const refused = async (name, args) => (await tool(name, args, { failing: true })).error;
  const workspace = () => tool('workspace');
  const command = (text) => tool('command', { command: text });
  const field = (name, value) => tool('set_field', { field: name, value });

  before(async () => {
    home = await isolatedHome();
    layoutsFolder = path.join(appPaths(home).dataDirectory, 'layouts');
    await connect();
  });
  after(async () => {
    await disconnect();
    await app?.stop();
    await home?.cleanup();
  });

  test('layouts are saved, switched, renamed, duplicated and deleted', async () => {
    await field('layout.save_as', 'Alpha');
    await command('LAYOUT 4');
    await command('LAYOUT SAVE');
    let current = await workspace();
    assert.equal(current.workspace.name, 'Alpha');
    assert.equal(current.groups.length, 4);

    await field('layout.new_name', 'Beta');
    current = await workspace();
    assert.equal(current.workspace.name, 'Beta');
    assert.equal(current.groups.length, 1);

    await command('LAYOUT Alpha');
    current = await workspace();
    assert.equal(current.workspace.name, 'Alpha');
    assert.equal(current.groups.length, 4, 'the stored arrangement');

    await field('layout.rename', 'Gamma');
    await command('LAYOUT DUP');
    await command('LAYOUT DEL Beta');
    current = await workspace();
    assert.equal(current.workspace.name, 'Gamma');
    assert.deepEqual(current.layouts, ['Gamma', 'Gamma copy']);
    assert.equal(await refused('command', { command: 'LAYOUT Beta' }), 'NotFound');
  });

  test('a layout is exported and imported, and neither replaces a file', async () => {
    const exported = path.join(home.env.HOME, 'exported', 'Delta.json');
    await mkdir(path.dirname(exported), { recursive: true });
    await field('layout.export_path', '~/exported/Delta.json');
    const bytes = await readFile(exported, 'utf8');
    assert.equal(JSON.parse(bytes).name, 'Gamma');
    assert.equal(await refused('set_field', { field: 'layout.export_path', value: '~/exported/Delta.json' }), 'AlreadyExists');
    assert.equal(await readFile(exported, 'utf8'), bytes);

    await field('layout.import_path', exported);
    assert.deepEqual((await workspace()).layouts, ['Delta', 'Gamma', 'Gamma copy']);
    assert.equal(await refused('set_field', { field: 'layout.import_path', value: exported }), 'AlreadyExists');
    assert.equal(await refused('set_field', { field: 'layout.import_path', value: '' }), 'InvalidPath');
    // The browser's path field only takes the text.
    await field('layout.io_path', '~/exported');
    assert.equal(await refused('set_field', { field: 'layout.io_path', value: 'a\u0007b' }), 'InvalidInput');
    assert.equal(await refused('set_field', { field: 'layout.sidebar_name', value: 'Epsilon' }), 'StaleSidebarControl');
  });

  test('a damaged or hostile layout file is refused by name and changes nothing', async () => {
    const nested = (depth) => '['.repeat(depth) + ']'.repeat(depth);
    const document = JSON.parse(await readFile(path.join(layoutsFolder, 'Gamma.json'), 'utf8'));
    const files = {
      'Broken.json': '{"version":1,"name":',
      'Docked.json': JSON.stringify({ version: 1, name: 'Docked', dock: { panes: [] } }),
      'Deep.json': `{"version":1,"name":"Deep","nodes":${nested(5000)}}`,
      'Twice.json': JSON.stringify({ ...document, name: 'Twice', panes: [...document.panes, document.panes[0]] }),
      'Cycle.json': JSON.stringify({
        ...document,
        name: 'Cycle',
        root: 0,
        nodes: [{ kind: 'split', direction: 'row', ratio: 0.5, first: 0, second: 0 }],
      }),
    };
    for (const [name, text] of Object.entries(files)) await writeFile(path.join(layoutsFolder, name), text, { mode: 0o600 });
    const outside = path.join(home.env.HOME, 'hostile');
    await mkdir(outside, { recursive: true });
    await writeFile(path.join(outside, 'Docked.json'), files['Docked.json']);

    const before = await workspace();
    const folder = await snapshot(layoutsFolder);
    const errors = {};
    for (const name of Object.keys(files)) errors[name] = await refused('command', { command: `LAYOUT ${name.slice(0, -5)}` });
    errors.imported = await refused('set_field', { field: 'layout.import_path', value: path.join(outside, 'Docked.json') });
    assert.deepEqual(errors, {
      'Broken.json': 'UnexpectedEndOfInput',
      'Docked.json': 'UnsupportedLayout',
      'Deep.json': 'NestingTooDeep',
      'Twice.json': 'DuplicatePaneId',
      'Cycle.json': 'InvalidTree',
      imported: 'UnsupportedLayout',
    });
    assert.deepEqual(await snapshot(layoutsFolder), folder, 'the folder is as it was');
    assert.deepEqual((await workspace()).workspace, before.workspace, 'the workspace is as it was');
  });

  test('after a quit and after a kill the workspace comes back, popouts included', async () => {
    const state = await tool('state');
    const tab = state.controls.find((c) => c.action === paneAction(2, tabMenu));
    assert.ok(tab, 'the tab of pane 2');
    await tool('action', { action: tab.action, expected_control_token: tab.token, menu_index: popOutItem });
    await tool('set_field', { field: 'pane.title', value: 'Kept', pane_id: 3 });
    const before = await waitFor(async () => {
      const current = await workspace();
      return current.windows.length === 1 && current;
    });

    await disconnect();
    assert.deepEqual(await app.stop(), { code: 0, signal: null });
    await connect();
    let after = await waitFor(async () => {
      const current = await workspace();
      return current.windows.length === 1 && current;
    });
    assert.deepEqual(after.workspace, before.workspace);
    assert.equal(after.windows[0].pane_id, 2);

    // Saving follows every action, so a kill right after one loses nothing.
    await tool('set_field', { field: 'pane.title', value: 'Killed', pane_id: 3 });
    const killed = (await workspace()).workspace;
    await disconnect();
    app.child.kill('SIGKILL');
    await app.exited;
    await connect();
    after = await waitFor(async () => {
      const current = await workspace();
      return current.windows.length === 1 && current;
    });
    assert.deepEqual(after.workspace, killed);
    assert.equal(after.workspace.panes.find((p) => p.id === 3).title, 'Killed');
  });

  test('a grid preset keeps each pane in its cell and shows hidden tabs again', async () => {
    await field('layout.new_name', 'Grid');
    await command('NEW BOOK');
    await command('NEW TAPE');
    // The panes each cell shows, by kind, and the tabs behind them.
    const cells = async () => {
      const { workspace: ws, groups } = await workspace();
      const kind = (id) => ws.panes.find((p) => p.id === id).kind;
      return groups.map((g) => ({ shown: kind(g.active), tabs: g.panes.length }));
    };
    const placed = (await cells()).map((c) => c.shown);
    assert.equal(placed.length, 3, JSON.stringify(placed));

    await command('LAYOUT 4');
    let now = await cells();
    assert.deepEqual(now.map((c) => c.shown), [...placed, 'chart'], 'the book and the tape keep their cells');
    assert.ok(now.every((c) => c.tabs === 1));
    await command('LAYOUT 6');
    now = await cells();
    assert.equal(now.length, 6);
    assert.deepEqual(now.slice(0, 4).map((c) => c.shown), [...placed, 'chart']);

    await command('LAYOUT 1');
    assert.deepEqual((await cells()).map((c) => c.tabs), [6]);
    await command('LAYOUT 4');
    now = await cells();
    assert.equal(now.length, 4);
    const shown = now.map((c) => c.shown);
    for (const kind of ['book', 'tape']) assert.ok(shown.includes(kind), `the ${kind} is shown again: ${shown}`);
    assert.equal((await workspace()).workspace.panes.length, 6, 'no new chart while panes wait behind tabs');
  });
});

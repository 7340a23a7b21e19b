// The official MCP client drives the real application through qiv-mcp: calls are relayed over
// the agent socket, and a stopped application gets the bridge's stated error.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { startListening } from './support/app.js';
import { isolatedHome, programPath } from './support/programs.js';

describe('qiv-mcp with the application', { timeout: 30_000 }, () => {
  let home;
  let app;
  let client;
  before(async () => {
    home = await isolatedHome();
    const socket = `${home.env.XDG_RUNTIME_DIR}/agent/rpc.sock`;
    let listening;
    ({ app, socket: listening } = await startListening(home, { env: { QIV_KESTO_SOCKET: socket } }));
    assert.equal(listening, socket);
    const env = { ...home.env, QIV_KESTO_SOCKET: socket };
    client = new Client({ name: 'qiv-e2e', version: '1.0.0' });
    await client.connect(new StdioClientTransport({ command: programPath('qiv-mcp'), env, stderr: 'pipe' }));
  });
  after(async () => {
    await client?.close();
    await app?.stop();
    await home?.cleanup();
  });

  test('lists the 21 tools and relays a call to the application', async () => {
    const { tools } = await client.listTools();
    const names = tools.map((tool) => tool.name);
    assert.equal(names.length, 21);
    assert.equal(new Set(names).size, 21);
    assert.ok(names.includes('terminal_state'));

    // The reply comes back as the application wrote it: the text, and the same object parsed.
    const result = await client.callTool({ name: 'terminal_state', arguments: {} });
    assert.equal(result.isError ?? false, false);
    assert.equal(result.content.length, 1);
    assert.equal(result.content[0].type, 'text');
    assert.deepEqual(result.structuredContent, JSON.parse(result.content[0].text));
    assert.equal(result.structuredContent.ok, true);
    assert.equal(result.structuredContent.panel, 'chart');
  });

  test('reports the stated error once the application has quit', async () => {
    assert.deepEqual(await app.stop(), { code: 0, signal: null });
    const result = await client.callTool({ name: 'terminal_watchlist', arguments: {} });
    assert.deepEqual(result, {
      content: [{ type: 'text', text: 'Cannot reach qiv: No such file or directory. Start the app or set QIV_KESTO_SOCKET.' }],
      isError: true,
    });
  });
});

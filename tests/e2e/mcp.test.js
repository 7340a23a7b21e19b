// qiv-mcp driven by the official MCP client, with a loopback stand-in for the application.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmod, chown, mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { McpError } from '@modelcontextprotocol/sdk/types.js';

import { defaultSocket, startFakeApp } from './support/fake_app.js';
import { isolatedHome, programPath, start } from './support/programs.js';

const toolNames = [
  'terminal_data', 'terminal_show_market', 'terminal_prepare_trade', 'terminal_crypto', 'terminal_ui',
  'terminal_set_field', 'terminal_congress', 'terminal_portfolio', 'terminal_market_data', 'terminal_live_view',
  'terminal_execution_preview', 'terminal_flow_cursor', 'terminal_order_flow', 'terminal_workspace',
  'terminal_state', 'terminal_watchlist', 'terminal_quotes', 'terminal_command', 'terminal_action',
  'terminal_pointer', 'terminal_bars',
];
const readOnlyTools = new Set([
  'terminal_data', 'terminal_congress', 'terminal_portfolio', 'terminal_market_data', 'terminal_live_view',
  'terminal_execution_preview', 'terminal_order_flow', 'terminal_workspace', 'terminal_state',
  'terminal_watchlist', 'terminal_quotes', 'terminal_bars',
]);
const hint = '. Start the app or set QIV_KESTO_SOCKET.';

async function connect(env) {
  const transport = new StdioClientTransport({ command: programPath('qiv-mcp'), env, stderr: 'pipe' });
  const client = new Client({ name: 'qiv-e2e', version: '1.0.0' });
  await client.connect(transport);
  return client;
}

describe('qiv-mcp', { timeout: 30_000 }, () => {
  let home;
  let client;
  before(async () => {
    home = await isolatedHome();
    client = await connect(home.env);
  });
  after(async () => {
    await client?.close();
    await home?.cleanup();
  });

  test('introduces itself and lists the 21 tools', async () => {
    assert.deepEqual(client.getServerVersion(), { name: 'qiv', version: '0.7.0' });
    assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
    assert.match(client.getInstructions(), /^The qiv app must be running\./);

    const { tools, nextCursor } = await client.listTools();
    assert.equal(nextCursor, undefined);
    assert.deepEqual(tools.map((tool) => tool.name), toolNames);
    for (const tool of tools) {
      const readOnly = readOnlyTools.has(tool.name);
      assert.deepEqual(tool.annotations, { readOnlyHint: readOnly, openWorldHint: !readOnly }, tool.name);
      assert.equal(tool.inputSchema.type, 'object');
      assert.equal(tool.inputSchema.additionalProperties, false);
      assert.ok(tool.description.length > 0);
    }
    const byName = Object.fromEntries(tools.map((tool) => [tool.name, tool]));
    assert.deepEqual(byName.terminal_state.inputSchema.properties, {});
    assert.deepEqual(byName.terminal_action.inputSchema, {
      type: 'object',
      properties: {
        action: { type: 'integer', minimum: -2147483648, maximum: 2147483647 },
        menu_index: { type: 'integer', minimum: 0, maximum: 2147483647 },
        expected_control_token: { type: 'string', minLength: 1, maxLength: 20, pattern: '^[0-9]+$' },
      },
      required: ['action'],
      additionalProperties: false,
    });
  });

  test('answers with the stated error while no app is running', async () => {
    const result = await client.callTool({ name: 'terminal_state', arguments: {} });
    assert.equal(result.isError, true);
    assert.deepEqual(result.content, [{ type: 'text', text: `Cannot reach qiv: No such file or directory${hint}` }]);
    assert.equal(result.structuredContent, undefined);
  });

  test('relays a validated call and maps the reply', async () => {
    const replies = [
      '{"ok":true,"phase":"reviewed","review_id":"r1"}',
      '{"ok":false,"error":"UnknownPane"}',
    ];
    const app = await startFakeApp(path.join(home.env.XDG_RUNTIME_DIR, defaultSocket), () => replies.shift());
    try {
      const args = {
        operation: 'cancel',
        expected_network: 'testnet',
        expected_venue: 'hyperliquid',
        order_id: '0',
      };
      const accepted = await client.callTool({ name: 'terminal_crypto', arguments: args });
      assert.deepEqual(accepted, {
        content: [{ type: 'text', text: '{"ok":true,"phase":"reviewed","review_id":"r1"}' }],
        structuredContent: { ok: true, phase: 'reviewed', review_id: 'r1' },
        isError: false,
      });

      const refused = await client.callTool({ name: 'terminal_bars', arguments: { limit: 1.0, pane_id: 4 } });
      assert.deepEqual(refused, {
        content: [{ type: 'text', text: '{"ok":false,"error":"UnknownPane"}' }],
        structuredContent: { ok: false, error: 'UnknownPane' },
        isError: true,
      });
      assert.deepEqual(app.requests, [
        '{"method":"crypto","operation":"cancel","expected_network":"testnet","expected_venue":"hyperliquid","order_id":"0"}\n',
        '{"method":"bars","limit":1,"pane_id":4}\n',
      ]);
    } finally {
      await app.close();
    }
  });

  test('refuses invalid arguments without reaching the app', async () => {
    const app = await startFakeApp(path.join(home.env.XDG_RUNTIME_DIR, defaultSocket), () => '{"ok":true}');
    try {
      const cases = [
        ['terminal_action', { action: 5 }, 'expected_control_token is required; read terminal_state.controls first'],
        ['terminal_state', { pane_id: 1 }, 'Missing or unknown argument'],
        ['terminal_nothing', {}, 'Unknown tool'],
      ];
      for (const [name, args, message] of cases) {
        await assert.rejects(client.callTool({ name, arguments: args }), (error) => {
          assert.ok(error instanceof McpError);
          assert.equal(error.code, -32602);
          assert.match(error.message, new RegExp(message.replace(/[.;]/g, '\\$&')));
          return true;
        });
      }
      assert.deepEqual(app.requests, []);
    } finally {
      await app.close();
    }
  });
});

describe('qiv-mcp socket path', { timeout: 30_000 }, () => {
  test('takes an absolute QIV_KESTO_SOCKET and ignores a relative one', async () => {
    const home = await isolatedHome();
    const elsewhere = path.join(home.root, 'elsewhere', 'agent.sock');
    const app = await startFakeApp(elsewhere, () => '{"ok":true}');
    try {
      const viaVariable = await connect({ ...home.env, QIV_KESTO_SOCKET: `${path.dirname(elsewhere)}/./../elsewhere//agent.sock` });
      assert.equal((await viaVariable.callTool({ name: 'terminal_workspace' })).isError, false);
      await viaVariable.close();

      const relative = await connect({ ...home.env, QIV_KESTO_SOCKET: 'elsewhere/agent.sock' });
      const result = await relative.callTool({ name: 'terminal_workspace' });
      assert.equal(result.content[0].text, `Cannot reach qiv: No such file or directory${hint}`);
      await relative.close();
      assert.deepEqual(app.requests, ['{"method":"workspace"}\n']);
    } finally {
      await app.close();
      await home.cleanup();
    }
  });

  test('refuses a socket that belongs to another user', { skip: process.getuid?.() !== 0 && 'needs root' }, async () => {
    const home = await isolatedHome();
    const nobody = 65534;
    // A folder the other user owns, beside a path it can reach.
    await chmod(home.root, 0o711);
    const foreign = path.join(home.root, 'foreign');
    await mkdir(foreign, { mode: 0o700 });
    await chown(foreign, nobody, nobody);
    const socketPath = path.join(foreign, 'rpc.sock');
    const listener = spawn(process.execPath, ['-e', `
      const server = require('node:net').createServer((connection) => {
        process.stdout.write('connected\\n');
        connection.end('{"ok":true}\\n');
      });
      server.listen(process.argv[1], () => process.stdout.write('listening\\n'));
    `, socketPath], { uid: nobody, gid: nobody, stdio: ['ignore', 'pipe', 'inherit'] });
    let output = '';
    listener.stdout.setEncoding('utf8');
    await new Promise((resolve, reject) => {
      listener.once('exit', (code) => reject(new Error(`the other user's listener exited with ${code}`)));
      listener.stdout.on('data', (chunk) => {
        output += chunk;
        if (output.includes('listening')) resolve();
      });
    });
    try {
      const bridge = await connect({ ...home.env, QIV_KESTO_SOCKET: socketPath });
      const result = await bridge.callTool({ name: 'terminal_state' });
      await bridge.close();
      assert.deepEqual(result, {
        content: [{ type: 'text', text: `Cannot reach qiv: Socket file belongs to another user${hint}` }],
        isError: true,
      });
      assert.equal(output, 'listening\n');
    } finally {
      listener.kill();
      await home.cleanup();
    }
  });
});

describe('qiv-mcp on the wire', { timeout: 30_000 }, () => {
  test('keeps ids and reply digits exact and frames every line', async () => {
    const home = await isolatedHome();
    const reply = '{"ok":true,"order_id":123456789012345678901234567890,"price":"0.10"}';
    const app = await startFakeApp(path.join(home.env.XDG_RUNTIME_DIR, defaultSocket), () => reply);
    const bridge = start('qiv-mcp', { env: home.env });
    try {
      const send = (text) => bridge.child.stdin.write(text);
      send('{"jsonrpc":"2.0","id":12345678901234567890123,"method":"initialize","params":{"protocolVersion":"2024-11-05"}}\n');
      assert.match(await bridge.nextLine(), /^\{"jsonrpc":"2\.0","id":12345678901234567890123,"result":\{"protocolVersion":"2024-11-05",/);

      send('{"jsonrpc":"2.0","method":"notifications/initialized"}\n');
      send('{"jsonrpc":"2.0","id":"c","method":"tools/call","params":{"name":"terminal_portfolio"}}\n');
      assert.equal(await bridge.nextLine(),
        `{"jsonrpc":"2.0","id":"c","result":{"content":[{"type":"text","text":${JSON.stringify(reply)}}],` +
        `"structuredContent":${reply},"isError":false}}`);

      send(Buffer.from('{"jsonrpc":"2.0","id":7,"method":"ping","x":"\xff"}\n', 'latin1'));
      assert.equal(await bridge.nextLine(), '{"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}}');
      send(`${' '.repeat(1024 * 1024)}\n`);
      assert.equal(await bridge.nextLine(),
        '{"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Request exceeds 1 MiB"}}');
      send('{"jsonrpc":"2.0","id":8,"method":"ping"}');
      bridge.child.stdin.end();
      assert.equal(await bridge.nextLine(), '{"jsonrpc":"2.0","id":8,"result":{}}');
      assert.equal(await bridge.nextLine(), null);
      assert.deepEqual(await bridge.exited, { code: 0, signal: null });
      assert.equal(bridge.stderr(), '');
      assert.deepEqual(app.requests, ['{"method":"portfolio"}\n']);
    } finally {
      bridge.child.kill();
      await app.close();
      await home.cleanup();
    }
  });
});

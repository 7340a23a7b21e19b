// The real program online against the stand-in of outside services: a fresh home, the program's
// HTTPS going through the stand-in's proxy and trusting its throw-away authority, an agent client
// of its socket, and everything stopped again.
import assert from 'node:assert/strict';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { control as publicStream } from '../../standin/routes/hyperliquid.mjs';
import { stream as venueStream } from '../../standin/routes/venue_stream.mjs';
import { startStandin } from '../../standin/standin.mjs';
import { exchange } from './agent_socket.js';
import { startListening } from './app.js';
import { display } from './desktop.js';
import { isolatedHome, programPath } from './programs.js';

// Resolves with { app, home, standin, rpc, stop }; `rpc` sends one request object and resolves
// with the parsed reply; `stop` quits the program, removes the rest and then asserts a clean exit.
// `env` adds to the program's environment.
export async function startOnline({ routeSets, env = {} }) {
  const standin = await startStandin({ routeSets });
  const home = await isolatedHome();
  const { app, socket } = await startListening(home, {
    env: { QIV_KESTO_OFFLINE: '0', ...standinEnv(standin), ...env },
  });
  return {
    app,
    home,
    standin,
    rpc: async (request) => JSON.parse(await exchange(socket, `${JSON.stringify(request)}\n`)),
    stop: async () => {
      const exit = await app.stop();
      await home.cleanup();
      await standin.close();
      assert.deepEqual(exit, { code: 0, signal: null }, `standard error:\n${app.stderr()}`);
    },
  };
}

// The program against the stand-in with the disclosure refreshes off, driven through the official
// MCP client on its own socket: `running` is the program with `client` and `tool`; `stop` ends the
// client, the program (which must exit cleanly), the stand-in and the home.
export async function startAgentOnline({ routeSets }) {
  const home = await isolatedHome();
  const standin = await startStandin({ routeSets });
  const socket = `${home.env.XDG_RUNTIME_DIR}/agent/rpc.sock`;
  const env = { QIV_KESTO_OFFLINE: '', QIV_KESTO_SOCKET: socket, TR_CONGRESS_REFRESH_MIN: '0', ...standinEnv(standin) };
  let app;
  let running;
  // Everything is stopped before the exit is judged, so that a failed check leaves nothing open.
  const stop = async () => {
    await running?.client.close().catch(() => {});
    const exit = await app?.stop();
    await standin.close();
    await home.cleanup();
    if (app) assert.deepEqual(exit, { code: 0, signal: null }, `standard error:\n${app.stderr()}`);
  };
  try {
    ({ app } = await startListening(home, { env }));
    running = { app, ...(await agentClient(home, socket)) };
  } catch (error) {
    await stop().catch(() => {});
    throw error;
  }
  return { home, standin, running, stop };
}

// What sends the program's HTTPS through the stand-in and makes it trust the stand-in's authority.
export function standinEnv(standin) {
  return { https_proxy: `http://127.0.0.1:${standin.proxyPort}`, SSL_CERT_FILE: standin.caFile };
}

// The official MCP client on qiv-mcp for the program listening on `socket`: resolves with the
// client and `tool`, which calls terminal_<name> and resolves with its reply, asserting success.
export async function agentClient(home, socket) {
  const client = new Client({ name: 'qiv-e2e', version: '1.0.0' });
  await client.connect(
    new StdioClientTransport({ command: programPath('qiv-mcp'), env: { ...home.env, QIV_KESTO_SOCKET: socket }, stderr: 'pipe' }),
  );
  const tool = async (name, args = {}) => {
    const result = await client.callTool({ name: `terminal_${name}`, arguments: args });
    assert.equal(result.isError ?? false, false, `${name}: ${result.content?.[0]?.text}`);
    return result.structuredContent;
  };
  return { client, tool };
}

// Runs `take` while the stand-in's venue and public streams hold their frames, so that a screen
// can settle; both feeds go on afterwards, whatever `take` did.
export async function withStreamsHeld(take) {
  venueStream.paused = true;
  publicStream.paused = true;
  try {
    return await take();
  } finally {
    venueStream.paused = false;
    publicStream.paused = false;
  }
}

// The program's window saved as `name`.png under the artifacts folder once it has settled, with
// the stand-in's streams held still meanwhile so that the picture shows one moment whole.
export async function saveHeldScreenshot(app, name) {
  const shown = display();
  const window = await shown.geometry(await shown.windowOf(app.child.pid));
  return withStreamsHeld(() =>
    shown.saveSettledScreenshot(name, { x: window.x + 4, y: window.y + Math.floor(window.height / 2) }),
  );
}

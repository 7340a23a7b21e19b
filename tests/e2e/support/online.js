// The real program online against the stand-in of outside services: a fresh home, the program's
// HTTPS going through the stand-in's proxy and trusting its throw-away authority, an agent client
// of its socket, and everything stopped again.
import assert from 'node:assert/strict';

import { startStandin } from '../../standin/standin.mjs';
import { exchange } from './agent_socket.js';
import { startListening } from './app.js';
import { isolatedHome } from './programs.js';

// Resolves with { app, home, standin, rpc, stop }; `rpc` sends one request object and resolves
// with the parsed reply; `stop` quits the program (asserting a clean exit) and removes the rest.
export async function startOnline({ routeSets }) {
  const standin = await startStandin({ routeSets });
  const home = await isolatedHome();
  const env = {
    QIV_KESTO_OFFLINE: '0',
    https_proxy: `http://127.0.0.1:${standin.proxyPort}`,
    SSL_CERT_FILE: standin.caFile,
  };
  const { app, socket } = await startListening(home, { env });
  return {
    app,
    home,
    standin,
    rpc: async (request) => JSON.parse(await exchange(socket, `${JSON.stringify(request)}\n`)),
    stop: async () => {
      assert.deepEqual(await app.stop(), { code: 0, signal: null });
      await home.cleanup();
      await standin.close();
    },
  };
}

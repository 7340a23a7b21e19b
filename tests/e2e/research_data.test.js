// The agent's public data method in the real program against the stand-in venue: a candle window
// is fetched once, read back page by page with the times it covers, also through qiv-mcp's tool,
// and the state shows the public feed once the program is online.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startStandin } from '../standin/standin.mjs';
import { reset } from '../standin/routes/hyperliquid.mjs';
import { exchange } from './support/agent_socket.js';
import { startListening } from './support/app.js';
import { agentClient, standinEnv } from './support/online.js';
import { isolatedHome, waitFor } from './support/programs.js';

describe('public research data', { timeout: 120_000 }, () => {
  let standin;
  let home;
  let app;
  let rpc;
  let agent;

  before(async () => {
    reset();
    standin = await startStandin({ routeSets: ['hyperliquid'] });
    home = await isolatedHome();
    let socket;
    ({ app, socket } = await startListening(home, { env: { QIV_KESTO_OFFLINE: '0', ...standinEnv(standin) } }));
    rpc = async (request) => JSON.parse(await exchange(socket, `${JSON.stringify(request)}\n`));
    agent = await agentClient(home, socket);
  });
  after(async () => {
    await agent?.client.close();
    const exit = await app?.stop();
    await home?.cleanup();
    await standin?.close();
    if (app) assert.deepEqual(exit, { code: 0, signal: null }, `standard error:\n${app.stderr()}`);
  });

  test('a candle window is fetched once and paged with its observed times', async () => {
    const catalog = await rpc({ method: 'data', operation: 'catalog' });
    assert.equal(catalog.ok, true);
    assert.equal(catalog.retained_requests, 8);

    const hour = 3600e3;
    const to = Math.floor(Date.now() / hour) * hour;
    const from = to - 10 * hour;
    const fetched = await rpc({
      method: 'data', operation: 'fetch', resource: 'candles', network: 'live', contract: 'BTC',
      interval: '1h', from_ms: from, to_ms: to,
    });
    assert.equal(fetched.ok, true, fetched.error);
    assert.equal(fetched.status, 'pending');
    const id = fetched.request_id;
    assert.equal(BigInt(id) >> 56n, 0x22n);

    const ready = await waitFor(
      async () => {
        const reply = await rpc({ method: 'data', operation: 'result', request_id: id });
        return reply.status !== 'pending' && reply;
      },
      { what: 'the venue reply', timeoutMs: 20_000, intervalMs: 100 },
    );
    assert.equal(ready.status, 'ready', ready.error);
    assert.ok(ready.total >= 10, `total ${ready.total}`);
    assert.ok(ready.observed_first_ms >= from - hour && ready.observed_last_ms <= to, JSON.stringify(ready));
    assert.equal(ready.requested_from_ms, from);

    const page = await rpc({ method: 'data', operation: 'result', request_id: id, offset: 1, limit: 2 });
    assert.equal(page.data.length, 2);
    assert.deepEqual(page.data, ready.data.slice(1, 3));
    assert.equal(page.next_offset, 3);

    const refused = await rpc({ method: 'data', operation: 'fetch', resource: 'book', network: 'live', contract: 'BTC', to_ms: 1 });
    assert.deepEqual(refused, { ok: false, error: 'InvalidResourceArguments' });
  });

  test('the terminal_data tool relays a fetch and its result', async () => {
    const fetched = await agent.tool('data', { operation: 'fetch', resource: 'dexes', network: 'live' });
    assert.equal(fetched.status, 'pending');
    const ready = await waitFor(
      async () => {
        const reply = await agent.tool('data', { operation: 'result', request_id: fetched.request_id });
        return reply.status !== 'pending' && reply;
      },
      { what: 'the venue reply', timeoutMs: 20_000, intervalMs: 100 },
    );
    assert.equal(ready.status, 'ready', ready.error);
    assert.equal(ready.resource, 'dexes');
    assert.deepEqual(ready.data, []);
  });

  test('the state reports the public feed once its stream is open', async () => {
    const state = await waitFor(
      async () => {
        const reply = await rpc({ method: 'state' });
        return reply.venue_feed.connected && reply;
      },
      { what: 'the public stream', timeoutMs: 20_000, intervalMs: 200 },
    );
    assert.equal(state.venue_feed.venue, 'hyperliquid');
    assert.equal(state.security_search.source, 'Hyperliquid contract catalog');
    const workspace = await rpc({ method: 'workspace' });
    assert.ok(workspace.streams.length > 0);
    assert.equal(workspace.streams[0].connected, true);
  });
});

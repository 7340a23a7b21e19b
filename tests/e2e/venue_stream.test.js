// The trading controller's venue stream end to end: the real program against a stand-in of the
// Hyperliquid test network whose WebSocket feeds the selected market and, when the test says so,
// a fill of the account's owner. The stream connects and subscribes on its own; its tickers,
// trades and book reach the controller, and the streamed fill shows up in the fills and, with the
// account snapshot that follows it, in the positions.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { control as publicStream } from '../standin/routes/hyperliquid.mjs';
import { pushFill, stream } from '../standin/routes/venue_stream.mjs';
import { commandThrough } from './support/agent_socket.js';
import { artifactsDir, display } from './support/desktop.js';
import { startOnline, withStreamsHeld } from './support/online.js';
import { waitFor } from './support/programs.js';

describe('venue stream', { timeout: 90_000 }, () => {
  let online;
  let probe;
  const shown = display();

  const crypto = (operation, args = {}) =>
    online.rpc({ method: 'crypto', operation, expected_venue: 'hyperliquid', expected_network: 'testnet', ...args });
  const snapshot = () => online.rpc({ method: 'crypto', operation: 'state' });
  const command = commandThrough((request) => online.rpc(request));
  const screenshot = (name) => withStreamsHeld(() => shown.saveSettledScreenshot(name, probe));

  before(async () => {
    // The venue stream's stand-in serves the test host's /ws before the public market data's
    // stand-in, which serves the live host; Derive's set holds its instruments and stream.
    online = await startOnline({ routeSets: ['venue_stream', 'venues', 'hyperliquid', 'derive'] });
    if (artifactsDir) {
      const window = await shown.geometry(await shown.windowOf(online.app.child.pid));
      probe = { x: window.x + Math.floor(window.width / 2), y: window.y + Math.floor(window.height / 2) };
    }
  });
  after(async () => {
    await online?.stop();
  });

  test('streams the selected market and the owner’s fills into the panes', async () => {
    await waitFor(async () => (await snapshot()).markets_total > 0, { what: 'the venue markets', timeoutMs: 30_000 });
    const wallet = await crypto('create_test_wallet');
    assert.equal(wallet.ok, true, JSON.stringify(wallet));
    const owner = wallet.owner;

    await waitFor(
      async () => {
        const state = await snapshot();
        return state.stream.connected && state.stream.ticker_updates > 0 && state.trades.length > 0 && state.stream.book_fresh;
      },
      { what: 'streamed tickers, trades and a fresh book', timeoutMs: 30_000 },
    );
    const streamed = await snapshot();
    assert.deepEqual(streamed.stream.ticker_subscriptions, [streamed.selected_market]);
    const account = stream.connections
      .at(-1)
      .subscriptions.filter((s) => s.method === 'subscribe' && s.user?.toLowerCase() === owner.toLowerCase());
    assert.deepEqual(
      account.map((s) => s.type),
      ['webData3', 'spotState', 'clearinghouseState', 'openOrders', 'orderUpdates', 'userFills'],
    );
    await command('PORT');
    await command('CRYPTO MARKETS');
    // The rows the pane shows read the public stream's asset contexts.
    const rows = await waitFor(
      async () => {
        const { markets = [] } = await online.rpc({ method: 'crypto', operation: 'markets', limit: 20 });
        const live = markets.filter((m) => m.live_data.source === 'public_context' && m.live_data.fresh);
        return live.length > 0 && live;
      },
      { what: 'market rows with public contexts', timeoutMs: 30_000 },
    );
    // Each row shows what the stand-in sent for its coin: one of the marks, and the day's change
    // from the previous day's price to that mark, volume, open interest and funding.
    for (const { name, live_data: data } of rows) {
      const sent = publicStream.sentContexts.get(name) ?? [];
      const context = sent.find((ctx) => Number(ctx.markPx) === data.mark);
      assert.ok(context, `${name}: mark ${data.mark} among ${sent.map((ctx) => ctx.markPx)}`);
      const previous = Number(context.prevDayPx);
      const change = ((data.mark - previous) / previous) * 100;
      assert.ok(Math.abs(data.change_percent - change) < 1e-9, `${name}: change ${data.change_percent} vs ${change}`);
      assert.equal(data.day_volume_usd, Number(context.dayNtlVlm), `${name} volume`);
      assert.equal(data.open_interest, Number(context.openInterest), `${name} open interest`);
      assert.equal(data.funding_rate, Number(context.funding), `${name} funding`);
    }
    await screenshot('venue-stream-markets');

    await waitFor(() => pushFill({ user: owner, coin: streamed.selected_market }) > 0, { what: 'a stream that takes the fill' });
    const filled = await waitFor(
      async () => {
        const state = await snapshot();
        const positions = state.account?.assetPositions ?? [];
        return positions.length === 1 && state.account_stream.events.some((e) => e.kind === 'fill') && state;
      },
      { what: 'the streamed fill in the account', timeoutMs: 20_000 },
    );
    assert.equal(filled.fills[0].coin, streamed.selected_market);
    assert.equal(filled.account.assetPositions[0].position.szi, '0.01');
    assert.equal(filled.account_stream.last_fill_ms, filled.fills[0].time);
    // The account-mode channel was dropped once it had answered.
    const last = stream.connections.at(-1).subscriptions.at(-1);
    assert.deepEqual([last.method, last.type], ['unsubscribe', 'webData3']);
    await command('POS');
    await screenshot('venue-stream-positions');
  });

  test('subscribes the tickers of the options the markets pane shows', async () => {
    const switched = await crypto('venue', { venue: 'derive' });
    assert.equal(switched.ok, true, JSON.stringify(switched));
    await command('PORT');
    await command('OPTIONS');
    const state = await waitFor(
      async () => {
        const now = await snapshot();
        return now.venue === 'derive' && now.stream.connected && now.stream.ticker_subscriptions.length > 4 && now;
      },
      { what: 'ticker subscriptions of the shown options', timeoutMs: 30_000 },
    );
    assert.equal(state.stream.ticker_subscriptions[0], state.selected_market);
    assert.ok(state.stream.ticker_subscriptions.slice(1).every((name) => /^ETH-20270625-\d+-[CP]$/.test(name)));
    await waitFor(async () => (await snapshot()).stream.ticker_updates > state.stream.ticker_subscriptions.length, {
      what: 'streamed tickers',
    });
    const { markets } = await online.rpc({ method: 'crypto', operation: 'markets' });
    const option = markets.find((m) => m.name === state.stream.ticker_subscriptions[1]);
    assert.equal(option.live_data.source, 'venue_stream');
    assert.ok(option.live_data.iv > 0 && option.live_data.bid > 0, JSON.stringify(option.live_data));
    await screenshot('venue-stream-options');
  });
});

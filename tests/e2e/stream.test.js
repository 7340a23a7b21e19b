// The real program online against the stand-in's venue stream: streamed prices reach the watchlist
// quotes and the sidebar, the book and tape panes fill, a dropped or silent stream is opened again
// and subscribes again, and bad messages have their stated outcome. Screenshots of the window and
// of a small book pane are saved for a person to look at.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { control, dropAll, reset, send } from '../standin/routes/hyperliquid.mjs';
import { saveScreenshot } from './support/desktop.js';
import { startOnline } from './support/online.js';
import { waitFor } from './support/programs.js';

describe('public market stream', { timeout: 180_000 }, () => {
  let online;
  let rpc;

  const command = (text) => rpc({ method: 'command', command: text });
  const quotes = async () => (await rpc({ method: 'quotes' })).quotes ?? [];
  // The main streams, in order: each subscribes the all-markets contexts once it is open.
  const streams = () =>
    control.connections.filter((c) => c.host.startsWith('api.hyperliquid.xyz') && c.subscriptions.some((s) => s.type === 'fastAssetCtxs'));
  const subscribedTo = (connection, type, coin) =>
    connection.subscriptions.some((s) => s.method === 'subscribe' && s.type === type && s.coin === coin);

  const screenshot = saveScreenshot;

  before(async () => {
    reset();
    online = await startOnline({ routeSets: ['hyperliquid'] });
    ({ rpc } = online);
  });
  after(async () => {
    await online?.stop();
  });

  test('streamed prices reach the quotes and the book and tape panes subscribe', async () => {
    const streamed = await waitFor(
      async () => (await quotes()).find((q) => q.symbol === 'BTCUSD'),
      { what: 'a streamed BTCUSD quote', timeoutMs: 30_000, intervalMs: 200 },
    );
    assert.ok(Math.abs(streamed.price / 85820 - 1) < 0.01, `price ${streamed.price}`);

    await command('BTCUSD BOOK');
    await command('BTCUSD TAPE');
    const main = await waitFor(
      () => {
        const connection = streams().at(-1);
        return connection && subscribedTo(connection, 'trades', 'BTC') && subscribedTo(connection, 'l2Book', 'BTC') &&
          connection;
      },
      { what: 'trades and book subscriptions', timeoutMs: 20_000, intervalMs: 100 },
    );
    assert.ok(subscribedTo(main, 'bbo', 'BTC'), 'the book comes with its best bid and offer');
    assert.ok(
      control.connections.some((c) => c.subscriptions.some((s) => s.type === 'l2Book' && s.fast)),
      'the fast stream serves the top of the book',
    );
    // Every trade sent is recorded once.
    const tapePane = (await rpc({ method: 'workspace' })).workspace.panes.find((p) => p.kind === 'tape').id;
    const sent = control.sentTrades.get('BTC') ?? 0;
    const flow = await waitFor(
      async () => {
        const reply = await rpc({ method: 'order_flow', pane_id: tapePane, limit: 500 });
        return reply.ok && reply.total >= sent && sent > 0 && reply;
      },
      { what: 'the sent trades in the recording', timeoutMs: 10_000, intervalMs: 100 },
    );
    assert.equal(new Set(flow.trades.map((t) => t.id)).size, flow.trades.length, 'no trade twice');
    assert.ok(flow.total <= control.sentTrades.get('BTC'), 'nothing recorded that was not sent');

    await command('WL');
    const panes = (await rpc({ method: 'workspace' })).workspace.panes.map((p) => p.kind);
    assert.deepEqual(panes, ['chart', 'book', 'tape', 'watchlist']);
    // Frames need a moment to arrive and be drawn.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await screenshot('stream-window');
  });

  test('bad messages are reported and the stream stays open', async () => {
    const before = streams().length;
    const cases = [
      ['{"channel":"trades","data":[{"coin":"BTC","side":"S","px":"1","sz":"1","time":1,"tid":1}]}', 'InvalidFlowTrade'],
      ['{"channel":"error","data":"Invalid subscription"}', 'VenueSubscriptionRejected'],
      [`{"channel":"l2Book","data":{"coin":"BTC","time":${Date.now()},"levels":[[],[]],"fast":true}}`, 'FastBookOnFullDepthLane'],
    ];
    for (const [frame, error] of cases) {
      send(frame, streams().at(-1));
      await waitFor(async () => (await rpc({ method: 'state' })).status === error, {
        what: `the status ${error}`,
        timeoutMs: 10_000,
        intervalMs: 50,
      });
    }
    assert.equal(streams().length, before, 'no reconnect for a bad message');
  });

  test('a dropped stream is opened again after its backoff and subscribes again', async () => {
    const before = streams().length;
    dropAll();
    const again = await waitFor(
      () => {
        const connection = streams().at(-1);
        return streams().length > before && subscribedTo(connection, 'trades', 'BTC') && connection;
      },
      { what: 'a new main stream with its subscriptions', timeoutMs: 20_000, intervalMs: 100 },
    );
    assert.ok(again.opened - streams()[before - 1].opened >= 1000, 'not before the backoff');
    await waitFor(async () => (await quotes()).some((q) => q.symbol === 'BTCUSD' && q.fresh === true), {
      what: 'quotes after the reconnect',
      timeoutMs: 20_000,
      intervalMs: 200,
    });
  });

  test('a silent stream goes stale, then is closed and opened again', async () => {
    const silent = streams().at(-1);
    const count = streams().length;
    control.mode = 'silent';
    await waitFor(async () => (await quotes()).some((q) => q.symbol === 'BTCUSD' && q.fresh === false), {
      what: 'a stale BTCUSD quote',
      timeoutMs: 30_000,
      intervalMs: 500,
    });
    await screenshot('stream-stale');
    await waitFor(() => silent.closed, { what: 'the silent stream closed', timeoutMs: 70_000, intervalMs: 250 });
    control.mode = 'feed';
    await waitFor(() => streams().length > count && subscribedTo(streams().at(-1), 'trades', 'BTC'), {
      what: 'a new main stream',
      timeoutMs: 20_000,
      intervalMs: 100,
    });
  });

  test('small book and tape panes look finished', async () => {
    await command('LAYOUT 6');
    for (const [word, name] of [['BOOK', 'stream-small-book'], ['TAPE', 'stream-small-tape']]) {
      await command(`BTCUSD ${word}`);
      await new Promise((resolve) => setTimeout(resolve, 1500));
      await screenshot(name);
    }
    const { status } = await rpc({ method: 'state' });
    assert.equal(status, '', 'no message was refused');
  });
});

// The real program online against the stand-in's venue stream: streamed prices reach the watchlist
// quotes and the sidebar, the book and tape panes fill, a dropped or silent stream is opened again
// and subscribes again, and bad messages have their stated outcome. Screenshots of the window and
// of a small book pane are saved for a person to look at.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { control, dropAll, reset, send, silenceOpen } from '../standin/routes/hyperliquid.mjs';
import { saveHeldScreenshot, startOnline } from './support/online.js';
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

  const fastStream = () =>
    control.connections.filter((c) => !c.closed && c.subscriptions.some((s) => s.type === 'l2Book' && s.fast)).at(-1);
  const tapePane = async () => (await rpc({ method: 'workspace' })).workspace.panes.find((p) => p.kind === 'tape').id;
  const orderFlow = async (pane) => {
    const reply = await rpc({ method: 'order_flow', pane_id: pane, limit: 500 });
    assert.equal(reply.ok, true, reply.error);
    return reply;
  };

  const screenshot = (name) => saveHeldScreenshot(online.app, name);
  // A book pane with fresh streamed depth, or a tape pane with streamed trades.
  const filled = async (pane, kind) => {
    const flow = await orderFlow(pane);
    return kind === 'book' ? flow.book_timing.full_fresh : flow.total > 0;
  };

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
    const { panes } = (await rpc({ method: 'workspace' })).workspace;
    assert.deepEqual(panes.map((p) => p.kind), ['chart', 'book', 'tape', 'watchlist']);
    await waitFor(
      async () => {
        const fresh = (await quotes()).some((q) => q.symbol === 'BTCUSD' && q.fresh);
        return fresh && (await filled(panes[1].id, 'book')) && (await filled(panes[2].id, 'tape'));
      },
      { what: 'a fresh quote, book and tape to show', timeoutMs: 10_000, intervalMs: 100 },
    );
    await screenshot('stream-window');
  });

  test('each bad message has its outcome and the streams stay open', async () => {
    const mainBefore = streams().length;
    const level = (px) => ({ px, sz: '1', n: 1 });
    const book = (time, bids, asks, extra = {}) =>
      JSON.stringify({ channel: 'l2Book', data: { coin: 'BTC', time, levels: [bids, asks], ...extra } });
    const trade = (fields) =>
      JSON.stringify({ channel: 'trades', data: [{ coin: 'BTC', side: 'B', px: '85000', sz: '1', time: Date.now(), tid: 1, ...fields }] });
    const many = Array.from({ length: 4097 }, (_, i) => ({ coin: 'BTC', side: 'B', px: '1', sz: '1', time: Date.now(), tid: i + 1 }));
    const sixBids = Array.from({ length: 6 }, (_, i) => level(String(85000 - i)));
    // [what, frame, lane, status]: every frame goes to the stream of its lane.
    const cases = [
      ['a trade side other than B or A', () => trade({ side: 'S' }), 'main', 'InvalidFlowTrade'],
      ['a trade without a usable time', () => trade({ time: 'soon' }), 'main', 'InvalidFlowTimestamp'],
      ['more than 4096 trades', () => JSON.stringify({ channel: 'trades', data: many }), 'main', 'InvalidFlowTrades'],
      ['the venue refusing a subscription', () => '{"channel":"error","data":"Invalid subscription"}', 'main', 'VenueSubscriptionRejected'],
      ['a fast book on the full lane', () => book(Date.now(), [], [], { fast: true }), 'main', 'FastBookOnFullDepthLane'],
      ['a crossed book', () => book(Date.now(), [level('85001')], [level('85000')]), 'main', 'CrossedBook'],
      ['a book stamped seconds ahead', () => book(Date.now() + 5000, [level('85000')], [level('85001')]), 'main', 'InvalidBookTimestamp'],
      ['a best bid and offer without a time', () => JSON.stringify({ channel: 'bbo', data: { coin: 'BTC', bbo: [level('85000'), level('85001')] } }), 'main', 'InvalidBook'],
      ['text that is no JSON', () => '{"channel" "trades"}', 'main', 'SyntaxError'],
      ['six levels on the fast lane', () => book(Date.now() - 10, sixBids, [level('85001')], { fast: true }), 'fast', 'InvalidFastBook'],
      ['the venue refusing the fast lane', () => '{"channel":"error","data":"Invalid subscription"}', 'fast', 'VenueFastSubscriptionRejected'],
    ];
    const refusedFast = fastStream();
    for (const [what, frame, lane, error] of cases) {
      send(frame(), lane === 'main' ? streams().at(-1) : fastStream());
      await waitFor(async () => (await rpc({ method: 'state' })).status === error, {
        what: `${what}: the status ${error}`,
        timeoutMs: 10_000,
        intervalMs: 50,
      });
    }
    assert.equal(streams().length, mainBefore, 'no main reconnect for a bad message');
    assert.equal(streams().at(-1).closed, null, 'the main stream stays open');
    // A refused fast lane is closed and opened again after its backoff, with its subscription.
    await waitFor(() => refusedFast.closed, { what: 'the refused fast stream closed', timeoutMs: 10_000, intervalMs: 50 });
    await waitFor(
      () => fastStream() && fastStream() !== refusedFast && fastStream().subscriptions.some((s) => s.coin === 'BTC'),
      { what: 'a new fast stream subscribed to BTC', timeoutMs: 20_000, intervalMs: 100 },
    );
  });

  test('an older book and a repeated trade change nothing and are not reported', async () => {
    const tape = await tapePane();
    control.mode = 'silent';
    try {
      const main = streams().at(-1);
      const newest = Date.now();
      const book = (time, px) =>
        JSON.stringify({ channel: 'l2Book', data: { coin: 'BTC', time, levels: [[{ px, sz: '1', n: 1 }], [{ px: String(Number(px) + 1), sz: '1', n: 1 }]] } });
      // A trade repeats when both its time and its id do, so the repeat carries the first's time.
      const tradeTime = Date.now();
      const trade = (tid) =>
        JSON.stringify({ channel: 'trades', data: [{ coin: 'BTC', side: 'A', px: '85000', sz: '0.5', time: tradeTime, tid }] });
      send(book(newest, '85010'), main);
      await waitFor(async () => (await orderFlow(tape)).book_timing.full.source_ms === newest, {
        what: 'the newest book',
        timeoutMs: 10_000,
        intervalMs: 50,
      });
      // A known status first: what follows must leave it as it is. Once it shows, whatever the
      // feed sent before is in too.
      send('{"channel":"trades","data":[{"coin":"BTC","side":"S","px":"1","sz":"1","time":1,"tid":1}]}', main);
      await waitFor(async () => (await rpc({ method: 'state' })).status === 'InvalidFlowTrade', { what: 'the marker status' });
      const held = await orderFlow(tape);
      const firstTid = 9_000_000_000 + (newest % 1_000_000);
      send(trade(firstTid), main);
      send(book(newest - 100, '85020'), main);
      send(trade(firstTid), main);
      send(trade(firstTid + 1), main);
      const after = await waitFor(
        async () => {
          const reply = await orderFlow(tape);
          return reply.trades.some((t) => t.id === String(firstTid + 1)) && reply;
        },
        { what: 'the last trade', timeoutMs: 10_000, intervalMs: 50 },
      );
      assert.equal(after.total, held.total + 2, 'the repeated trade is held once');
      assert.equal(after.trades.filter((t) => t.id === String(firstTid)).length, 1);
      assert.equal(after.book_timing.full.source_ms, newest, 'the older book is ignored');
      assert.equal(after.depth_snapshots, held.depth_snapshots, 'and records no depth');
      assert.equal((await rpc({ method: 'state' })).status, 'InvalidFlowTrade', 'nothing was reported');
    } finally {
      control.mode = 'feed';
    }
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

  test('a message above 1 MiB ends the stream, which opens again and subscribes again', async () => {
    const oversized = streams().at(-1);
    const count = streams().length;
    send(`{"channel":"pong","pad":"${'x'.repeat(1024 * 1024)}"}`, oversized);
    await waitFor(() => oversized.closed, { what: 'the stream ended', timeoutMs: 10_000, intervalMs: 50 });
    const again = await waitFor(
      () => streams().length > count && subscribedTo(streams().at(-1), 'l2Book', 'BTC') && streams().at(-1),
      { what: 'a new main stream with its subscriptions', timeoutMs: 20_000, intervalMs: 100 },
    );
    assert.ok(again.opened >= oversized.closed);
  });

  test('an outage is a recorded gap that the flow cursor does not answer across', async () => {
    const tape = await tapePane();
    const flow = await waitFor(
      async () => {
        const reply = await orderFlow(tape);
        return reply.gaps.length > 0 && reply.pressure.status === 'ready' && reply;
      },
      { what: 'a closed gap and a ready pressure after it', timeoutMs: 30_000, intervalMs: 200 },
    );
    const gap = flow.gaps.at(-1);
    assert.ok(gap.from_ms < gap.to_ms, JSON.stringify(gap));
    assert.ok(flow.pressure.from_ms >= gap.to_ms, 'the live window starts after the gap');
    const inside = Math.floor((gap.from_ms + gap.to_ms) / 2);
    const pinned = await rpc({
      method: 'flow_cursor',
      operation: 'select',
      pane_id: tape,
      network: 'live',
      contract: 'BTC',
      from_ms: gap.from_ms - 2000,
      to_ms: gap.to_ms + 2000,
      selected_ms: inside,
    });
    assert.equal(pinned.ok, true, pinned.error);
    assert.equal(pinned.inspection.book_status, 'gap');
    assert.notEqual(pinned.inspection.trade_coverage, 'complete');
    const cleared = await rpc({ method: 'flow_cursor', operation: 'clear', pane_id: tape });
    assert.equal(cleared.inspection, null);

    // The book pane at that instant says why it has no depth and offers the way back.
    const { workspace } = await rpc({ method: 'workspace' });
    const book = workspace.panes.find((p) => p.kind === 'book').id;
    const atGap = await rpc({
      method: 'flow_cursor', operation: 'select', pane_id: book, network: 'live', contract: 'BTC',
      from_ms: gap.from_ms - 2000, to_ms: gap.to_ms + 2000, selected_ms: inside,
    });
    assert.equal(atGap.inspection.book_status, 'gap');
    const returnLive = 100000 + book * 16384 + 14921;
    await command(`FOCUS ${book}`);
    await waitFor(async () => (await rpc({ method: 'state' })).controls.some((c) => c.action === returnLive), {
      what: 'the book pane offering to return live',
      timeoutMs: 10_000,
      intervalMs: 100,
    });
    await screenshot('stream-book-gap');
    await rpc({ method: 'flow_cursor', operation: 'clear', pane_id: book });
  });

  test('a silent stream goes stale, then is closed and opened again', async () => {
    const silent = streams().at(-1);
    const count = streams().length;
    // The open streams fall silent; the next one is fed from its first subscription.
    silenceOpen();
    await waitFor(async () => (await quotes()).some((q) => q.symbol === 'BTCUSD' && q.fresh === false), {
      what: 'a stale BTCUSD quote',
      timeoutMs: 30_000,
      intervalMs: 500,
    });
    const stale = await orderFlow(await tapePane());
    assert.equal(stale.book_timing.full_fresh, false, 'the full book says it is stale');
    assert.equal(stale.book_timing.top_fresh, false, 'and so does the merged top');
    assert.equal(stale.pressure.status, 'stale');
    await screenshot('stream-stale');
    await waitFor(() => silent.closed, { what: 'the silent stream closed', timeoutMs: 70_000, intervalMs: 250 });
    await waitFor(() => streams().length > count && subscribedTo(streams().at(-1), 'trades', 'BTC'), {
      what: 'a new main stream',
      timeoutMs: 20_000,
      intervalMs: 100,
    });
  });

  test('an agent fetches public candles on demand and pages them', async () => {
    const to = Date.now();
    const fetched = await rpc({
      method: 'data', operation: 'fetch', resource: 'candles', network: 'live', contract: 'BTC', interval: '1h',
      from_ms: to - 10 * 3600e3, to_ms: to,
    });
    assert.equal(fetched.status, 'pending', JSON.stringify(fetched));
    const ready = await waitFor(
      async () => {
        const reply = await rpc({ method: 'data', operation: 'result', request_id: fetched.request_id, limit: 4 });
        return reply.status !== 'pending' && reply;
      },
      { what: 'the candles', timeoutMs: 20_000, intervalMs: 100 },
    );
    assert.equal(ready.status, 'ready', JSON.stringify(ready));
    assert.ok(ready.total >= 10, `total ${ready.total}`);
    assert.equal(ready.data.length, 4);
    assert.equal(ready.next_offset, 4);
    assert.ok(ready.observed_first_ms >= to - 11 * 3600e3 && ready.observed_last_ms <= to, JSON.stringify(ready));
  });

  test('small book and tape panes fill from the stream (screenshots to look at)', async () => {
    await command('LAYOUT 6');
    for (const [word, kind, name] of [['BOOK', 'book', 'stream-small-book'], ['TAPE', 'tape', 'stream-small-tape']]) {
      await command(`BTCUSD ${word}`);
      const { workspace, groups } = await rpc({ method: 'workspace' });
      const pane = workspace.panes.find((p) => p.id === workspace.focused);
      assert.deepEqual([pane.kind, groups.length], [kind, 6]);
      await waitFor(() => filled(pane.id, kind), { what: `the small ${kind} pane filled`, timeoutMs: 10_000, intervalMs: 100 });
      await screenshot(name);
    }
    const { status } = await rpc({ method: 'state' });
    assert.equal(status, '', 'no message was refused');
  });
});

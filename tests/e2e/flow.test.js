// The flow cursor in the real program against the stand-in's venue stream: a chart with the
// order-flow overlays, a book and a tape linked in one group; the agent pins a recorded window,
// every linked pane inspects it, and clearing returns them all to live. Screenshots of the window
// with the overlays and of the book and tape while inspecting are saved for a person to look at.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { reset } from '../standin/routes/hyperliquid.mjs';
import { commandThrough } from './support/agent_socket.js';
import { saveHeldScreenshot, startOnline } from './support/online.js';
import { waitFor } from './support/programs.js';

describe('flow cursor', { timeout: 180_000 }, () => {
  let online;
  let rpc;

  const command = commandThrough((request) => rpc(request));
  const panes = async () => (await rpc({ method: 'workspace' })).workspace.panes;
  const cursorOf = async (pane) => (await rpc({ method: 'flow_cursor', operation: 'state', pane_id: pane })).inspection;

  const screenshot = (name) => saveHeldScreenshot(online.app, name);

  before(async () => {
    reset();
    online = await startOnline({ routeSets: ['hyperliquid'] });
    ({ rpc } = online);
  });
  after(async () => {
    await online?.stop();
  });

  test('an agent pins a recorded window for every pane of a link group', async () => {
    await command('BTCUSD GP');
    await command('1MIN');
    for (const flag of ['FOOTPRINT', 'HEATMAP', 'VPROFILE', 'DELTA']) await command(flag);
    await command('LINK RED');
    await command('BTCUSD BOOK');
    await command('LINK RED');
    await command('BTCUSD TAPE');
    await command('LINK RED');
    const shown = await panes();
    const chart = shown.find((p) => p.kind === 'chart').id;
    const book = shown.find((p) => p.kind === 'book').id;
    const tape = shown.find((p) => p.kind === 'tape').id;
    assert.deepEqual(
      shown.filter((p) => [chart, book, tape].includes(p.id)).map((p) => p.link),
      ['red', 'red', 'red'],
    );

    const flow = await waitFor(
      async () => {
        const reply = await rpc({ method: 'order_flow', pane_id: tape });
        return reply.ok && reply.total >= 6 && reply.depth_snapshots > 0 && reply;
      },
      { what: 'recorded trades and depth', timeoutMs: 30_000, intervalMs: 200 },
    );
    // The overlays gather some more flow before the first picture.
    await waitFor(
      async () => {
        const reply = await rpc({ method: 'order_flow', pane_id: tape });
        return reply.ok && reply.total >= flow.total + 12 && reply.depth_snapshots >= flow.depth_snapshots + 4;
      },
      { what: 'more recorded trades and depth', timeoutMs: 30_000, intervalMs: 200 },
    );
    await screenshot('flow-overlays');
    // The chart's footprint answers once its candles are drawn.
    const footprint = await waitFor(
      async () => {
        const reply = await rpc({ method: 'live_view', pane_id: chart });
        return reply.ok && reply;
      },
      { what: 'the chart footprint', timeoutMs: 20_000, intervalMs: 250 },
    );
    assert.equal(footprint.kind, 'footprint');
    assert.equal(footprint.enabled, true);

    const trade = flow.trades[2];
    const selected = trade.timestamp_ms;
    const pinned = await rpc({
      method: 'flow_cursor',
      operation: 'select',
      pane_id: tape,
      network: 'live',
      contract: 'BTC',
      from_ms: selected - 2000,
      to_ms: selected + 1,
      selected_ms: selected,
    });
    assert.equal(pinned.ok, true, pinned.error);
    assert.equal(pinned.inspection.mode, 'pinned');
    assert.equal(pinned.inspection.link, 'red');
    assert.ok(pinned.inspection.trades.some((t) => t.id === trade.id), 'the selected trade is in the window');
    for (const pane of [chart, book]) {
      const shared = await cursorOf(pane);
      assert.equal(shared?.selection.selected_ms, selected, `pane ${pane} shares the cursor`);
    }
    assert.equal((await cursorOf(book)).book_status, 'recorded');
    await screenshot('flow-inspecting');

    const cleared = await rpc({ method: 'flow_cursor', operation: 'clear', pane_id: book });
    assert.equal(cleared.inspection, null);
    for (const pane of [chart, tape]) assert.equal(await cursorOf(pane), null, `pane ${pane} is live again`);
  });
});

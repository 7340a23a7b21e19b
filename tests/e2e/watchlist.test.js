// The watchlist pane in the real program against the stand-in's venue stream: its rows show
// streamed prices, a row pressed in a watchlist linked to a chart retargets that chart instead of
// running a command, and a row's menu removes it from the watchlist. Screenshots of the pane,
// wide and narrow, are saved for a person to look at.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { reset } from '../standin/routes/hyperliquid.mjs';
import { commandThrough } from './support/agent_socket.js';
import { saveHeldScreenshot, startOnline, withStreamsHeld } from './support/online.js';
import { waitFor } from './support/programs.js';

describe('watchlist', { timeout: 180_000 }, () => {
  let online;
  let rpc;

  const command = commandThrough((request) => rpc(request));
  const panes = async () => (await rpc({ method: 'workspace' })).workspace.panes;
  // The row control of a security in the current frame, once its label passes the check.
  const rowOf = (key, check = () => true) =>
    waitFor(
      async () =>
        (await rpc({ method: 'state' })).controls.find(
          (c) => c.action < 0 && c.label.startsWith(`${key}, `) && check(c.label),
        ),
      { what: `the ${key} row`, timeoutMs: 30_000, intervalMs: 200 },
    );
  const screenshot = (name) => saveHeldScreenshot(online.app, name);
  const press = async (control, extra = {}) => {
    const reply = await rpc({ method: 'action', action: control.action, expected_control_token: control.token, ...extra });
    assert.equal(reply.ok, true, JSON.stringify(reply));
    return reply;
  };
  // A row is pressed with the token of a frame the feed no longer changes: held still, the same
  // token twice in a row.
  const pressSettled = (key, extra = {}) =>
    withStreamsHeld(async () => {
      let seen = null;
      const row = await waitFor(
        async () => {
          const now = await rowOf(key);
          const same = seen?.token === now.token && now;
          seen = now;
          return same;
        },
        { what: `a settled ${key} row`, timeoutMs: 10_000, intervalMs: 100 },
      );
      return press(row, extra);
    });

  before(async () => {
    reset();
    online = await startOnline({ routeSets: ['hyperliquid'] });
    ({ rpc } = online);
  });
  after(async () => {
    await online?.stop();
  });

  test('rows show streamed prices, open linked charts and leave the list from their menu', async () => {
    await command('LINK RED');
    await command('WL');
    await command('LINK RED');
    const shown = await panes();
    const chart = shown.find((p) => p.kind === 'chart').id;
    const list = shown.find((p) => p.kind === 'watchlist').id;

    // A streamed quote gives the row a price rather than the placeholder or sample text.
    const streamed = (label) => /, Last [0-9]/.test(label) && label.includes('hyperliquid data');
    const btc = await rowOf('BTCUSD', streamed);
    assert.match(btc.label, /^BTCUSD, Curncy, Last [0-9.]+, Change /);
    await rowOf('ETHUSD', streamed);
    await screenshot('watchlist-pane');

    // The pointer over an equity row shows its buy and sell pills.
    const hovered = await rpc({ method: 'pointer', kind: 'move', pane_id: list, x: 60, y: 30 });
    assert.equal(hovered.ok, true, JSON.stringify(hovered));
    const pills = await waitFor(
      async () => {
        const labels = (await rpc({ method: 'state' })).controls.map((c) => c.label);
        return labels.includes('Buy security') && labels.includes('Sell security') && labels;
      },
      { what: 'the pills of the hovered row', timeoutMs: 10_000, intervalMs: 100 },
    );
    assert.equal(pills.filter((l) => l === 'Buy security').length, 1);
    await screenshot('watchlist-hover');

    await pressSettled('ETHUSD');
    const after = await panes();
    assert.equal(after.find((p) => p.id === chart).symbol, 'ETHUSD');
    assert.equal((await rpc({ method: 'workspace' })).workspace.focused, list, 'the watchlist keeps the focus');

    await pressSettled('ETHUSD', { menu_index: 4 });
    const remaining = await rpc({ method: 'watchlist' });
    assert.equal(remaining.ok, true, JSON.stringify(remaining));
    assert.ok(!JSON.stringify(remaining).includes('"ETHUSD"'), JSON.stringify(remaining));

    // A narrow watchlist keeps its rows readable.
    await command('SPLIT');
    await screenshot('watchlist-narrow');
  });
});

// Screenshots of the market panes with streamed data for a person to look at: the watchlist with
// the sidebar, the chart, the order book, the tape, the heatmap, the radar, funding, news and the
// yield curve, each alone in the window and all of them together in small panes, dark and light.
// Saved under $QIV_E2E_ARTIFACTS.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { reset } from '../standin/routes/hyperliquid.mjs';
import { commandThrough } from './support/agent_socket.js';
import { saveHeldScreenshot, startOnline } from './support/online.js';
import { waitFor } from './support/programs.js';

describe('market pane screenshots', { timeout: 300_000 }, () => {
  let online;
  let rpc;

  const command = commandThrough((request) => rpc(request));
  // The newest pane of a kind.
  const paneOf = async (kind) => {
    const { workspace } = await rpc({ method: 'workspace' });
    return workspace.panes.filter((p) => p.kind === kind).at(-1);
  };
  const until = (check, what) => waitFor(check, { what, timeoutMs: 30_000, intervalMs: 200 });
  // A pane that arrives or leaves moves for a moment: the picture waits for the window to settle.
  const screenshot = (name) => saveHeldScreenshot(online.app, name);
  let lastMonitor = '';
  // What each pane shows once its data is in.
  const ready = {
    chart: async () => (await rpc({ method: 'quotes' })).quotes?.some((q) => q.symbol === 'BTCUSD' && q.fresh),
    watchlist: async () => (await rpc({ method: 'quotes' })).quotes?.some((q) => q.symbol === 'BTCUSD' && q.fresh),
    book: async (pane) => (await rpc({ method: 'order_flow', pane_id: pane.id })).depth_snapshots > 1,
    tape: async (pane) => (await rpc({ method: 'order_flow', pane_id: pane.id })).total > 3,
    live: async (pane) => ((await rpc({ method: 'live_view', pane_id: pane.id })).rows ?? []).length > 0,
    monitor: async (pane) => {
      const reply = await rpc({ method: 'market_data', pane_id: pane.id });
      lastMonitor = JSON.stringify(reply).slice(0, 300);
      const { data } = reply;
      return data && !data.loading && (data.view !== 'news' || data.headlines?.length > 0);
    },
  };
  const panes = [
    ['BTCUSD', 'chart', ready.chart],
    ['WL', 'watchlist', ready.watchlist],
    ['BTCUSD BOOK', 'book', ready.book],
    ['BTCUSD TAPE', 'tape', ready.tape],
    ['MHEAT', 'heatmap', ready.live],
    ['RADAR', 'radar', ready.live],
    ['FUNDING', 'funding', ready.live],
    ['BTCUSD NEWS', 'news', ready.monitor],
    ['GC', 'curve', ready.monitor],
  ];

  before(async () => {
    reset();
    online = await startOnline({ routeSets: ['hyperliquid', 'monitors'] });
    ({ rpc } = online);
  });
  after(async () => {
    await online?.stop();
  });

  for (const theme of ['dark', 'light']) {
    test(`every market pane alone and small, ${theme}`, async () => {
      if ((await rpc({ method: 'state' })).theme !== theme) await command('THEME NEXT');
      await until(async () => (await rpc({ method: 'state' })).theme === theme, `the ${theme} theme`);
      // Each pane beside the chart, closed again after its picture.
      await command('LAYOUT 1');
      for (const [text, name, ready] of panes) {
        await command(text);
        const pane = await paneOf(name);
        await until(() => ready(pane), () => `${name} data of pane ${JSON.stringify(pane)} ${lastMonitor}`);
        await screenshot(`market-${name}-${theme}`);
        if (pane.kind !== 'chart') await command('CLOSE');
      }
      await command('LAYOUT 6');
      // Six small panes; the command of each goes to the focused one, then focus moves on.
      for (const [text, name, ready] of panes.slice(2, 8)) {
        await command(text);
        const pane = await paneOf(name);
        await until(() => ready(pane), `small ${name} data`);
        await command('FOCUS NEXT');
      }
      await screenshot(`market-small-${theme}`);
      assert.equal((await rpc({ method: 'state' })).status_error, false, 'nothing went wrong on the way');
    });
  }
});

// Screenshots of the market panes with streamed data for a person to look at: the watchlist with
// the sidebar, the chart, the order book, the tape, the heatmap, the radar, funding, news and the
// yield curve, each alone in the window and all of them together in small panes, dark and light.
// Saved under $QIV_E2E_ARTIFACTS.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { reset } from '../standin/routes/hyperliquid.mjs';
import { samplesPresent } from '../standin/routes/monitors.mjs';
import { artifactsDir, saveScreenshot } from './support/desktop.js';
import { startOnline } from './support/online.js';
import { waitFor } from './support/programs.js';

const skip = (!artifactsDir && 'QIV_E2E_ARTIFACTS is not set') || (!samplesPresent() && 'the samples folder is absent');

describe('market pane screenshots', { timeout: 300_000, skip }, () => {
  let online;
  let rpc;

  const command = async (text) => {
    const reply = await rpc({ method: 'command', command: text });
    assert.equal(reply.ok, true, `${text}: ${reply.error}`);
  };
  const focused = async () => {
    const { workspace } = await rpc({ method: 'workspace' });
    return workspace.panes.find((p) => p.id === workspace.focused) ?? workspace.panes.at(-1);
  };
  const until = (check, what) => waitFor(check, { what, timeoutMs: 30_000, intervalMs: 200 });
  // What each pane shows once its data is in.
  const ready = {
    chart: async () => (await rpc({ method: 'quotes' })).quotes?.some((q) => q.symbol === 'BTCUSD' && q.fresh),
    watchlist: async () => (await rpc({ method: 'quotes' })).quotes?.some((q) => q.symbol === 'BTCUSD' && q.fresh),
    book: async (pane) => (await rpc({ method: 'order_flow', pane_id: pane.id })).depth_snapshots > 1,
    tape: async (pane) => (await rpc({ method: 'order_flow', pane_id: pane.id })).total > 3,
    live: async (pane) => ((await rpc({ method: 'live_view', pane_id: pane.id })).rows ?? []).length > 0,
    monitor: async (pane) => {
      const { data } = await rpc({ method: 'market_data', pane_id: pane.id });
      return data && !data.loading && (data.headlines?.length > 0 || data.source !== 'Sample');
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
    ['SPX GC', 'curve', ready.monitor],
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
      await command('LAYOUT 1');
      for (const [text, name, shown] of panes) {
        await command(text);
        const pane = await focused();
        await until(() => shown(pane), `${name} data`);
        await saveScreenshot(`market-${name}-${theme}`);
      }
      await command('LAYOUT 6');
      // Six small panes; the command of each goes to the focused one, then focus moves on.
      for (const [text, name, shown] of panes.slice(2, 8)) {
        await command(text);
        const pane = await focused();
        await until(() => shown(pane), `small ${name} data`);
        await command('FOCUS NEXT');
      }
      await saveScreenshot(`market-small-${theme}`);
      assert.equal((await rpc({ method: 'state' })).status_error, false, 'nothing went wrong on the way');
    });
  }
});

// A politician's profile through the real program: the House filings come from a stand-in of the
// official hosts and the daily prices of the venue's stocks from its candle snapshots. The profile
// is opened by pointer and by agent, and its statistics must be what those candles give each
// disclosed trade. Screenshots go to $QIV_E2E_ARTIFACTS for a person to look at.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { candles, snapshot } from '../standin/routes/candles.mjs';
import { setMode } from '../standin/routes/official.mjs';
import { appPaths, congressSql } from './support/app.js';
import { artifactsDir, display } from './support/desktop.js';
import { startAgentOnline } from './support/online.js';
import { waitFor } from './support/programs.js';

const minutes = 60_000;
const day = 86400;
const workspaceSurface = 3;

// The returns the stand-in's daily candles give each trade: from the close of the trade's day (or
// the last before it) to the latest close, bought long and sold short.
function expectedReturns(trades, coins) {
  const out = new Map();
  for (const trade of trades) {
    const coin = coins.get(trade.ticker);
    const direction = { purchase: 1, sale: -1, sale_partial: -1 }[trade.tx_type];
    if (!coin || !direction || !trade.tx_ts) continue;
    const bars = snapshot(coin, '1d', candles.count).map((c) => ({ time: c.t / 1000, close: Number(c.c) }));
    const entry = bars.filter((b) => b.time < trade.tx_ts + day).at(-1);
    const exit = bars.at(-1);
    if (!entry || exit.time < trade.tx_ts) continue;
    out.set(trade.id, direction * (exit.close / entry.close - 1));
  }
  return out;
}

describe('congress profile', { timeout: 10 * minutes }, () => {
  const shown = display();
  let home;
  let standin;
  let running;

  const sql = (query) => congressSql(home, query);

  let stop;

  before(async () => {
    setMode('normal');
    candles.mode = 'good';
    ({ home, standin, running, stop } = await startAgentOnline({ routeSets: ['official', 'candles'] }));
  });

  after(async () => {
    await stop?.();
  });

  // Where a control of the workspace lies on the screen: the canvas sits under the menu bar.
  const onScreen = async (control) => {
    const { panels } = await running.tool('state');
    const window = await shown.windowOf(running.app.child.pid);
    const area = await shown.clientArea(window);
    const menuBar = area.height - panels[0].h;
    const surface = panels[workspaceSurface];
    return [
      Math.round(area.x + surface.x + control.x + control.width / 2),
      Math.round(area.y + menuBar + surface.y + control.y + control.height / 2),
    ];
  };

  const controlLabelled = (label) =>
    waitFor(
      async () =>
        (await running.tool('state')).controls.find((c) => c.label === label && c.surface === workspaceSurface && c.token !== '0'),
      { what: `the control "${label}"` },
    );

  // The venue coin of every daily whole-history request the program sent, by ticker.
  const requestedCoins = () => {
    const coins = new Map();
    for (const r of standin.records().requests) {
      if (r.path !== '/info' || !String(r.body).includes('candleSnapshot')) continue;
      const { req } = JSON.parse(String(r.body));
      if (req.interval === '1d' && req.startTime === 0) coins.set(req.coin.replace(/^xyz:/, ''), req.coin);
    }
    return coins;
  };

  // The profile's reply once every trade whose prices were asked for is scored.
  async function scoredProfile(id) {
    let last;
    return waitFor(
      async () => {
        const reply = await running.tool('congress', { limit: 200 });
        last = reply;
        const profile = reply.state.profile;
        if (reply.state.view !== 'profile' || profile?.identity.politician.id !== id || !profile.performance) return false;
        const expected = expectedReturns(reply.trades, requestedCoins());
        return expected.size > 0 && profile.performance.scored === expected.size && { reply, expected };
      },
      { what: `the scored profile of politician ${id}`, timeoutMs: 2 * minutes, intervalMs: 250 },
    ).catch((error) => {
      const { view, profile, error_message: message } = last?.state ?? {};
      const trades = last?.trades.map((t) => `${t.ticker} ${t.tx_type} ${t.tx_date}`);
      const coins = [...requestedCoins().entries()];
      throw new Error(`${error.message}: ${JSON.stringify({ view, message, profile, trades, coins })}`);
    });
  }

  function checkStatistics({ reply, expected }) {
    const { profile } = reply.state;
    const { performance } = profile;
    let weighted = 0;
    let weights = 0;
    for (const r of profile.returns) {
      assert.ok(Math.abs(r.ret - expected.get(r.trade_id)) < 1e-9, `trade ${r.trade_id}: ${r.ret}`);
      const trade = reply.trades.find((t) => t.id === r.trade_id);
      const amount = trade.amount;
      assert.equal(r.weight, amount ? (amount.max === null ? 1.5 * amount.min : (amount.min + amount.max) / 2) : 1);
      weighted += r.ret * r.weight;
      weights += r.weight;
    }
    assert.equal(performance.scored + performance.unscored, profile.trade_count);
    assert.ok(Math.abs(performance.weighted_return - weighted / weights) < 1e-9);
    assert.equal(performance.hit_rate, profile.returns.filter((r) => r.ret > 0).length / profile.returns.length);
    const lag = reply.trades.reduce((sum, t) => sum + Math.trunc((t.filed_ts - t.tx_ts) / day), 0) / reply.trades.length;
    assert.ok(Math.abs(performance.avg_lag_days - lag) < 1e-9);
    assert.ok(profile.history_symbols_available >= 1 && profile.history_symbols_available <= profile.history_symbols_total);
    assert.equal(reply.state.error_message, null);
  }

  async function shoot(name) {
    await display().saveSettledScreenshot(name, { x: 400, y: 300 });
  }

  test('statistics fill in from the prices, opened by pointer and by agent', async () => {
    const { tool } = running;
    await tool('command', { command: 'CONG' });
    await tool('command', { command: 'CONGRESS REFRESH house' });
    await waitFor(
      async () =>
        Number(sql("SELECT count(*) FROM filings WHERE status != 'error'")) === 56 && !(await tool('congress')).ingestion?.running,
      { what: '56 House filings', timeoutMs: 4 * minutes, intervalMs: 500 },
    );
    // A politician who traded one of the venue's stocks beside others.
    const [id, name] = sql("SELECT p.id, p.name FROM trades t JOIN politicians p ON p.id = t.politician_id WHERE t.ticker = 'MSFT' ORDER BY p.id LIMIT 1").split('|');
    const politician = Number(id);

    // By pointer: the politician's name in the MSFT feed opens the profile.
    await tool('command', { command: 'MSFT CONG' });
    await shown.xdotool('mousemove', ...(await onScreen(await controlLabelled(name))));
    await shown.xdotool('click', 1);
    const byPointer = await scoredProfile(politician);
    checkStatistics(byPointer);
    assert.equal(byPointer.reply.state.profile_name, name);
    for (const theme of ['dark', 'light']) {
      await tool('command', { command: `THEME ${theme.toUpperCase()}` });
      await shoot(`congress-profile-${theme}`);
    }

    // A most-traded ticker opens its chart, with the politicians' trades marked on it.
    const msft = byPointer.reply.state.profile.top_tickers.find((t) => t.ticker === 'MSFT');
    await shown.xdotool('mousemove', ...(await onScreen(await controlLabelled(`MSFT(${msft.count})`))));
    await shown.xdotool('click', 1);
    let seen;
    await waitFor(async () => ((seen = await tool('state')), seen.symbol === 'MSFT'), { what: 'the MSFT chart' }).catch((e) => {
      throw new Error(`${e.message}: ${JSON.stringify({ symbol: seen.symbol, panel: seen.panel, status: seen.status })}`);
    });
    await shoot('congress-profile-chart');

    // By agent: the same name pressed by its token, from the feed again.
    await tool('command', { command: 'MSFT CONG' });
    const control = await controlLabelled(name);
    await tool('action', { action: control.action, expected_control_token: control.token });
    const byAgent = await scoredProfile(politician);
    checkStatistics(byAgent);
    assert.deepEqual(byAgent.reply.state.profile.performance, byPointer.reply.state.profile.performance);
  });
});

// Market commands in the real application against the stand-in venues: a perpetual the venue lists
// but the built-in securities do not, a range that shows its whole period of bars, a chart whose
// first history requests fail, and the options words that turn to Derive's option chain with the
// marks of its tickers.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { exchange } from './support/agent_socket.js';
import { startListening, writePreferences } from './support/app.js';
import { standinEnv } from './support/online.js';
import { isolatedHome, waitFor } from './support/programs.js';

async function rpc(socket, request) {
  return JSON.parse(await exchange(socket, `${JSON.stringify(request)}\n`));
}

async function command(socket, text) {
  const reply = await rpc(socket, { method: 'command', command: text });
  assert.equal(reply.ok, true, `${text}: ${JSON.stringify(reply.error ?? reply.status)}`);
  return reply;
}

describe('market commands online against the stand-in venues', { timeout: 180_000 }, () => {
  let standin;
  let candles;
  let home;
  let app;
  let socket;

  const state = () => rpc(socket, { method: 'state' });
  const crypto = (operation, args = {}) => rpc(socket, { method: 'crypto', operation, ...args });
  const candleRequests = (coin) =>
    standin.records().requests.filter((r) => r.path === '/info' && String(r.body).includes('candleSnapshot') && JSON.parse(r.body).req.coin === coin);

  before(async () => {
    const { startStandin } = await import('../standin/standin.mjs');
    ({ candles } = await import('../standin/routes/candles.mjs'));
    candles.markets = true;
    candles.count = 2000;
    standin = await startStandin({ routeSets: ['candles', 'derive'] });
    home = await isolatedHome();
    await writePreferences(home, { darkTheme: true });
    ({ app, socket } = await startListening(home, {
      env: { QIV_KESTO_OFFLINE: '0', TR_CONGRESS_REFRESH_MIN: '0', ...standinEnv(standin), no_proxy: '', NO_PROXY: '' },
    }));
  });
  after(async () => {
    await app?.stop();
    await standin?.close();
    await home?.cleanup();
  });

  test('a perpetual the venue lists can be named once its markets have loaded', async () => {
    await waitFor(async () => (await crypto('state')).markets_total === 228, { what: 'the venue markets', timeoutMs: 30_000 });
    await command(socket, 'SUI GP');
    assert.equal((await state()).symbol, 'SUI');
    await waitFor(async () => candleRequests('SUI').length > 0, { what: 'the SUI candles asked for', timeoutMs: 10_000 });
  });

  test('RANGE 1D shows the day of one-minute bars', async () => {
    await command(socket, 'BTCUSD GP');
    await command(socket, 'RANGE 1D');
    const chart = await waitFor(async () => {
      const current = (await state()).chart;
      return current.total >= 1441 && current.count >= 1441 && current;
    }, { what: 'a day of one-minute bars in view', timeoutMs: 20_000 });
    assert.ok(chart.count < 1441 + 10, `${chart.count} bars in view`);
  });

  test('a chart whose first two history requests fail shows its bars when the venue answers again', async () => {
    candles.failFirst = { coin: 'SOL', count: 2 };
    await command(socket, 'SOL GP');
    const reply = await waitFor(async () => {
      const current = await rpc(socket, { method: 'bars', limit: 1 });
      return current.source === 'hyperliquid' && current.total > 0 && current;
    }, { what: 'the SOL bars after two failures', timeoutMs: 40_000 });
    assert.equal(reply.failure, null);
    assert.ok(candleRequests('SOL').length >= 3, 'asked again after each failure');
  });

  test('OMON turns to Derive and its option chain shows the tickers of each expiry', async () => {
    await command(socket, 'OMON');
    const current = await waitFor(async () => {
      const snapshot = await crypto('markets', { limit: 200 });
      const option = snapshot.markets?.find((m) => m.name?.startsWith('ETH-2027'));
      return snapshot.venue === 'derive' && option && option.iv !== null && snapshot;
    }, { what: 'the option marks from the tickers', timeoutMs: 30_000 });
    assert.equal(current.venue, 'derive');
    assert.equal((await state()).panel, 'portfolio');
    const asked = standin.records().requests.filter((r) => r.path === '/v3/public/get_tickers');
    assert.ok(asked.length >= 1, 'the option tickers were asked for');
    for (const request of asked) {
      const body = JSON.parse(request.body);
      assert.equal(body.instrument_type, 'option');
      assert.equal(body.expiry_date, 20270625);
    }
  });
});

// The venue's candle snapshots for the chart tests: POST /info with {"type":"candleSnapshot"}
// answers as `candles.mode` says, which a test that loads this set in its own process changes
// between steps. With `candles.markets` set, "perpDexs" and "metaAndAssetCtxs" answer with the
// recorded list of the venue's 228 perpetuals; other /info requests get an empty list.
import { fixture } from '../fixtures.mjs';
import { drop, send, sendJson, stall } from '../routes.mjs';

const venues = ['api.hyperliquid.xyz', 'api.hyperliquid-testnet.xyz'];

export const candles = {
  // good, http (a 500), malformed (a body that is no candle list), stall (no answer), drop
  mode: 'good',
  count: 300,
  // { coin: count }: coins answered with their own number of candles in place of `count`.
  counts: {},
  markets: false,
  // { coin, count }: the next `count` requests for the coin get a 500 before `mode` answers.
  failFirst: null,
};

const intervalSeconds = { '1m': 60, '5m': 300, '15m': 900, '30m': 1800, '1h': 3600, '4h': 14400, '1d': 86400, '1w': 604800 };

// `count` candles of the interval ending with the one now falls in, a gentle deterministic wave.
// Exported so that a test can work out what a program should make of them.
export function snapshot(coin, interval, count) {
  const step = intervalSeconds[interval] ?? 86400;
  const last = Math.floor(Date.now() / 1000 / step) * step;
  const rows = [];
  for (let i = 0; i < count; ++i) {
    const open = last - (count - 1 - i) * step;
    const level = 100 + 20 * Math.sin(i * 0.05) + 3 * Math.sin(i * 0.7);
    const close = 100 + 20 * Math.sin((i + 1) * 0.05) + 3 * Math.sin((i + 1) * 0.7);
    rows.push({
      t: open * 1000, T: (open + step) * 1000 - 1, s: coin, i: interval,
      o: level.toFixed(2), c: close.toFixed(2), h: (Math.max(level, close) + 1).toFixed(2),
      l: (Math.min(level, close) - 1).toFixed(2), v: (500 + 100 * Math.sin(i)).toFixed(1), n: 10,
    });
  }
  return rows;
}

const behaviours = {
  good: ({ response, request }) =>
    sendJson(response, 200, snapshot(request.coin, request.interval, candles.counts[request.coin] ?? candles.count)),
  http: ({ response }) => send(response, 500, 'internal error'),
  malformed: ({ response }) => send(response, 200, '[{"t":"soon","o":1}', { 'content-type': 'application/json' }),
  stall: ({ response }) => stall(response),
  drop: ({ incoming }) => drop(incoming),
};

export default [
  {
    host: venues,
    method: 'POST',
    path: '/info',
    handle: ({ request, body, response }) => {
      let asked = {};
      try {
        asked = JSON.parse(body.toString('utf8'));
      } catch {
        asked = {};
      }
      if (candles.markets && asked.type === 'perpDexs') return sendJson(response, 200, [null]);
      if (candles.markets && asked.type === 'metaAndAssetCtxs')
        return send(response, 200, fixture('hyperliquid', 'rest', 'meta_and_asset_ctxs.json'), { 'content-type': 'application/json' });
      if (asked.type !== 'candleSnapshot') return sendJson(response, 200, []);
      const failing = candles.failFirst;
      if (failing && failing.count > 0 && asked.req?.coin === failing.coin) {
        failing.count -= 1;
        return behaviours.http({ response });
      }
      behaviours[candles.mode]({ response, incoming: request, request: asked.req ?? {} });
    },
  },
];

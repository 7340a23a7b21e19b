// The crypto venue's public market data: the WebSocket stream at /ws on the live and testnet hosts,
// and candle snapshots over POST /info. A subscribed coin first gets the recorded sample frames of
// its channel (coin and times rewritten), then a steady synthetic feed in the same shapes: a book
// and a best bid and offer every 250 ms, a trade or two, an asset context and the running candle.
//
// Tests steer it through `control`:
//   control.mode      'feed' (default), 'silent' (accept, answer nothing), 'refuse' (close at once)
//   control.paused    holds the steady feed and the load still while set; subscriptions and pings
//                     are answered as ever
//   silenceOpen()     makes the streams open now silent, as 'silent' does, while new ones are fed
//   control.load      { perSecond, bookShare } sends that many messages a second in place of the
//                     steady feed, spread over the subscribed trade coins: full books for the share
//                     (0.1 unless given), trades of one execution for the rest. The rate is kept
//                     against the clock, so a late timer sends what is owed.
//                     Every trade sent is counted in `control.sentTrades` by coin, every message of
//                     the load in `control.sentLoad`, every asset context in
//                     `control.sentContexts` by coin
//   send(text, c)     writes one text frame to the stream of connection c, or to every open one
//   dropAll()         ends every open stream abruptly
// and read what happened in `control.connections` (opened, closed, subscriptions of each stream).
import { fixture } from '../fixtures.mjs';
import { sendJson } from '../routes.mjs';

const hosts = ['api.hyperliquid.xyz', 'api.hyperliquid-testnet.xyz'];
const feedEveryMs = 250;
const loadTickMs = 10;
const bookLevels = 20;
// The load's share of full books among its messages, in tenths.
const defaultBookShare = 0.1;
const shareRounds = 10;

// The recorded frame of each channel the stream reads, by channel name.
function sampleFrames() {
  const frames = new Map();
  for (const line of fixture('hyperliquid', 'ws', 'frames_2026.jsonl').toString('utf8').split('\n')) {
    if (!line.trim()) continue;
    const frame = JSON.parse(line);
    if (!frames.has(frame.channel) && !frame.data?.fast) frames.set(frame.channel, frame);
  }
  return frames;
}
const samples = sampleFrames();

const basePrices = { BTC: 85820, ETH: 3050, SOL: 119.2, 'xyz:AAPL': 230, 'xyz:MSFT': 420, 'xyz:NVDA': 130, 'xyz:TSLA': 250 };
const priceOf = (coin) => basePrices[coin] ?? 100;

export const control = {
  mode: 'feed',
  paused: false,
  load: null,
  sentTrades: new Map(),
  sentLoad: 0,
  sentContexts: new Map(),
  connections: [],
};
const open = new Set();
let nextTid = 1_000_000;

export function send(text, connection) {
  if (connection) return open.has(connection.socket) && connection.socket.send(text);
  for (const socket of open) socket.send(text);
}

export function silenceOpen() {
  for (const connection of control.connections) if (!connection.closed) connection.silent = true;
}

export function dropAll() {
  for (const socket of open) socket.terminate();
}

export function reset() {
  control.mode = 'feed';
  control.paused = false;
  control.load = null;
  control.sentTrades = new Map();
  control.sentLoad = 0;
  control.sentContexts = new Map();
  control.connections = [];
}

// Prices move by a small wave so books and trades keep changing.
function mid(coin, now) {
  const base = priceOf(coin);
  return base * (1 + 0.001 * Math.sin(now / 7000));
}

const fixed = (value, coin) => value.toFixed(priceOf(coin) >= 1000 ? 1 : 2);

function l2Book(coin, now) {
  const m = mid(coin, now);
  const step = priceOf(coin) / 100000 < 0.01 ? 0.01 : priceOf(coin) >= 1000 ? 1 : 0.01;
  const level = (px, i) => ({ px: fixed(px, coin), sz: (0.5 + ((i * 37 + Math.floor(now / 1000)) % 13) / 4).toFixed(4), n: 1 + (i % 5) });
  const bids = Array.from({ length: bookLevels }, (_, i) => level(Math.floor(m / step) * step - i * step, i));
  const asks = Array.from({ length: bookLevels }, (_, i) => level(Math.floor(m / step) * step + (i + 1) * step, i + 3));
  return { channel: 'l2Book', data: { coin, time: now, levels: [bids, asks] } };
}

// The fast lane's top of the book: five levels a side.
function fastTop(frame) {
  frame.data.fast = true;
  frame.data.levels = frame.data.levels.map((side) => side.slice(0, 5));
}

function bbo(coin, now) {
  const [bids, asks] = l2Book(coin, now).data.levels;
  return { channel: 'bbo', data: { coin, time: now, bbo: [bids[0], asks[0]] } };
}

function trades(coin, now, count = 1) {
  const m = mid(coin, now);
  const list = Array.from({ length: count }, (_, i) => ({
    coin,
    side: (nextTid + i) % 3 === 0 ? 'A' : 'B',
    px: fixed(m, coin),
    sz: (0.01 + ((nextTid + i) % 7) / 100).toFixed(5),
    time: now,
    hash: '0x' + '0'.repeat(64),
    tid: nextTid + i,
    users: ['0x0000000000000000000000000000000000000004', '0x0000000000000000000000000000000000000005'],
  }));
  nextTid += count;
  control.sentTrades.set(coin, (control.sentTrades.get(coin) ?? 0) + count);
  return { channel: 'trades', data: list };
}

function assetContext(coin, now) {
  const m = mid(coin, now);
  const ctx = {
    ...(samples.get('activeAssetCtx')?.data.ctx ?? {}),
    markPx: fixed(m, coin),
    oraclePx: fixed(m, coin),
    midPx: fixed(m, coin),
    prevDayPx: fixed(priceOf(coin) * 0.98, coin),
    dayNtlVlm: '123456789.0',
    openInterest: '1000.0',
    funding: '0.0000125',
  };
  if (!control.sentContexts.has(coin)) control.sentContexts.set(coin, []);
  control.sentContexts.get(coin).push(ctx);
  return { channel: 'activeAssetCtx', data: { coin, ctx } };
}

const intervalMs = { '1m': 60e3, '5m': 300e3, '15m': 900e3, '30m': 1800e3, '1h': 3600e3, '4h': 14400e3, '1d': 86400e3, '1w': 604800e3 };

function candleAt(coin, interval, open, now) {
  const span = intervalMs[interval] ?? 86400e3;
  const o = mid(coin, open);
  const c = mid(coin, Math.min(open + span, now));
  return {
    t: open, T: open + span - 1, s: coin, i: interval,
    o: fixed(o, coin), c: fixed(c, coin), h: fixed(Math.max(o, c) * 1.002, coin), l: fixed(Math.min(o, c) * 0.998, coin),
    v: '12.5', n: 20,
  };
}

function candle(coin, interval, now) {
  const span = intervalMs[interval] ?? 86400e3;
  return { channel: 'candle', data: candleAt(coin, interval, Math.floor(now / span) * span, now) };
}

// The sample frame of a channel with the coin and times of now, or the synthetic one.
function first(type, coin, now, interval) {
  const sample = samples.get(type === 'activeAssetCtx' ? 'activeAssetCtx' : type);
  if (type === 'trades' && sample) {
    const list = sample.data.map((trade, i) => ({ ...trade, coin, time: now, tid: nextTid + i, px: fixed(mid(coin, now), coin) }));
    nextTid += list.length;
    control.sentTrades.set(coin, (control.sentTrades.get(coin) ?? 0) + list.length);
    return { channel: 'trades', data: list };
  }
  switch (type) {
    case 'l2Book': return l2Book(coin, now);
    case 'bbo': return bbo(coin, now);
    case 'activeAssetCtx': return assetContext(coin, now);
    case 'candle': return candle(coin, interval, now);
    default: return null;
  }
}

function streamRoute() {
  return {
    host: hosts,
    websocket: '/ws',
    connect({ socket, request }) {
      const connection = { host: request.headers.host, opened: Date.now(), closed: null, subscriptions: [] };
      Object.defineProperty(connection, 'socket', { value: socket });
      control.connections.push(connection);
      if (control.mode === 'refuse') {
        socket.terminate();
        return;
      }
      open.add(socket);
      const wanted = new Map(); // key → subscription
      const keyOf = (s) => `${s.type}/${s.coin ?? ''}/${s.interval ?? ''}/${s.fast ? 'fast' : ''}`;
      socket.on('message', (data) => {
        let message;
        try {
          message = JSON.parse(data.toString());
        } catch {
          return;
        }
        if (control.mode === 'silent' || connection.silent) return;
        if (message.method === 'ping') return socket.send('{"channel":"pong"}');
        const subscription = message.subscription;
        if (!subscription) return;
        connection.subscriptions.push({ method: message.method, ...subscription });
        if (message.method === 'unsubscribe') return wanted.delete(keyOf(subscription));
        wanted.set(keyOf(subscription), subscription);
        socket.send(JSON.stringify({ channel: 'subscriptionResponse', data: message }));
        const frame = subscription.coin && first(subscription.type, subscription.coin, Date.now(), subscription.interval);
        if (frame) {
          if (subscription.fast) fastTop(frame);
          socket.send(JSON.stringify(frame));
        }
      });
      const feed = setInterval(() => {
        if (control.mode !== 'feed' || control.paused || control.load || connection.silent) return;
        const now = Date.now();
        for (const s of wanted.values()) {
          if (!s.coin) continue;
          let frame = null;
          if (s.type === 'l2Book') {
            frame = l2Book(s.coin, now);
            if (s.fast) fastTop(frame);
          } else if (s.type === 'bbo') frame = bbo(s.coin, now);
          else if (s.type === 'trades') frame = trades(s.coin, now, 1 + (now % 2));
          else if (s.type === 'activeAssetCtx') frame = assetContext(s.coin, now);
          else if (s.type === 'candle') frame = candle(s.coin, s.interval, now);
          if (frame) socket.send(JSON.stringify(frame));
        }
      }, feedEveryMs);
      // The load: messages spread over the subscribed trade coins, most of them trades.
      let spent = 0;
      let since = null; // { load, at, sent } when this stream's share of the load began
      const load = setInterval(() => {
        if (!control.load || control.paused || connection.silent) return (since = null);
        const coins = [...wanted.values()].filter((s) => s.type === 'trades').map((s) => s.coin);
        if (coins.length === 0) return;
        const now = Date.now();
        if (since?.load !== control.load) since = { load: control.load, at: now, sent: 0 };
        const owed = Math.floor(((now - since.at) * control.load.perSecond) / 1000) - since.sent;
        for (let i = 0; i < owed; ++i) {
          // Every coin in turn, whole rounds of books among the rounds of trades, so that every
          // coin gets its share of both.
          const coin = coins[spent % coins.length];
          const bookRounds = Math.round((control.load.bookShare ?? defaultBookShare) * shareRounds);
          const book = Math.floor(spent++ / coins.length) % shareRounds < bookRounds;
          const frame = book ? l2Book(coin, now) : trades(coin, now, 1);
          socket.send(JSON.stringify(frame));
        }
        since.sent += Math.max(owed, 0);
        control.sentLoad += Math.max(owed, 0);
      }, loadTickMs);
      socket.on('close', () => {
        connection.closed = Date.now();
        open.delete(socket);
        clearInterval(feed);
        clearInterval(load);
      });
    },
  };
}

// Candle snapshots for the history requests; any other info request gets an empty array.
function infoRoute() {
  return {
    host: hosts,
    method: 'POST',
    path: '/info',
    handle({ body, response }) {
      let request = {};
      try {
        request = JSON.parse(body.toString('utf8'));
      } catch {
        return sendJson(response, 400, { error: 'bad json' });
      }
      if (request.type !== 'candleSnapshot') return sendJson(response, 200, []);
      const { coin, interval, startTime, endTime } = request.req ?? {};
      const span = intervalMs[interval] ?? 86400e3;
      const now = Math.min(Date.now(), endTime ?? Date.now());
      const bars = [];
      for (let open = Math.max(Math.floor(startTime / span) * span, now - 400 * span); open <= now && bars.length < 5000; open += span)
        bars.push(candleAt(coin, interval, Math.floor(open / span) * span, now));
      sendJson(response, 200, bars);
    },
  };
}

export default [streamRoute(), infoRoute()];

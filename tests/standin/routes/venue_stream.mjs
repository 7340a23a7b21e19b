// The Hyperliquid test network as the trading controller's venue stream meets it, at its WebSocket
// /ws: every subscription is acknowledged; a coin's book, best bid and offer, trades, candle and
// asset context arrive at once and then every 500 ms; the account-mode channel answers once with
// the default mode; the other account channels stay quiet until a test pushes something. Load it
// before any other set that serves the same host's /ws. Derive's stream is in the Derive set.
//
// Tests steer it through:
//   stream.connections      each stream's { opened, closed, subscriptions }
//   stream.paused           true holds the periodic market frames (a screen can then settle)
//   pushFill({ user, ... }) a fill of `user` on every stream subscribed to its fills, followed by
//                           the account snapshot with the position it opened; the REST account of
//                           the venues set then reports the same position
//   dropAll()               ends every open stream abruptly
import { venue } from './venues.mjs';

const host = 'api.hyperliquid-testnet.xyz';
const feedEveryMs = 500;
const basePrices = { BTC: 100000, ETH: 3050 };

export const stream = {
  connections: [],
  paused: false,
  reset() {
    this.connections = [];
    this.paused = false;
  },
};
const open = new Set();
let nextTid = 5_000_000;

export function dropAll() {
  for (const { socket } of open) socket.terminate();
}

// A small wave keeps the feed changing while the book stays where the REST stand-in has it.
const mid = (coin, now) => (basePrices[coin] ?? 100) * (1 + 0.00001 * Math.sin(now / 3000));
const price = (value) => value.toFixed(1);

function marketFrame(subscription, now) {
  const { type, coin } = subscription;
  const m = mid(coin, now);
  const bid = { px: price(m - 1), sz: '2.5', n: 3 };
  const ask = { px: price(m + 1), sz: '1.5', n: 2 };
  switch (type) {
    case 'l2Book':
      return { channel: 'l2Book', data: { coin, time: now, levels: [[bid], [ask]] } };
    case 'bbo':
      return { channel: 'bbo', data: { coin, time: now, bbo: [bid, ask] } };
    case 'trades':
      return {
        channel: 'trades',
        data: [{ coin, side: now % 2 ? 'B' : 'A', px: price(m), sz: '0.0125', time: now, hash: '0x' + '0'.repeat(64), tid: ++nextTid }],
      };
    case 'activeAssetCtx':
      return {
        channel: 'activeAssetCtx',
        data: { coin, ctx: { markPx: price(m), oraclePx: price(m), prevDayPx: price(m * 0.98), funding: '0.0000125', openInterest: '1000.0', dayNtlVlm: '123456789.0' } },
      };
    case 'candle': {
      const open = Math.floor(now / 300000) * 300000;
      return { channel: 'candle', data: { t: open, T: open + 299999, s: coin, i: '5m', o: price(m), c: price(m), h: price(m + 5), l: price(m - 5), v: '3.5', n: 12 } };
    }
    default:
      return null;
  }
}

const subscribedTo = (connection, type, user) =>
  connection.wanted.some((s) => s.type === type && String(s.user).toLowerCase() === user.toLowerCase());

export function pushFill({ user, coin = 'BTC', px = '100000.0', sz = '0.01', side = 'B' }) {
  const time = Date.now();
  const signed = side === 'B' ? sz : `-${sz}`;
  const fill = {
    coin, px, sz, side, time, startPosition: '0.0', dir: side === 'B' ? 'Open Long' : 'Open Short', closedPnl: '0.0',
    hash: '0x' + '1'.repeat(64), oid: 424242, crossed: true, fee: '0.35', tid: ++nextTid, feeToken: 'USDC',
  };
  venue.positions = [{
    type: 'oneWay',
    position: {
      coin, szi: signed, entryPx: px, positionValue: (Number(px) * Number(sz)).toFixed(2), unrealizedPnl: '0.0',
      returnOnEquity: '0.0', liquidationPx: null, marginUsed: '100.0', leverage: { type: 'cross', value: 10 }, maxTradeSzs: ['1', '1'],
    },
  }];
  venue.marginUsed = '100.0';
  const account = {
    assetPositions: venue.positions,
    marginSummary: { accountValue: '1000.0', totalNtlPos: '1000.0', totalRawUsd: '0.0', totalMarginUsed: '100.0' },
    crossMarginSummary: { accountValue: '1000.0', totalNtlPos: '1000.0', totalRawUsd: '0.0', totalMarginUsed: '100.0' },
    withdrawable: '900.0',
    time,
  };
  let sent = 0;
  for (const connection of open) {
    if (!subscribedTo(connection, 'userFills', user)) continue;
    connection.socket.send(JSON.stringify({ channel: 'userFills', data: { user, fills: [fill] } }));
    if (subscribedTo(connection, 'clearinghouseState', user))
      connection.socket.send(JSON.stringify({ channel: 'clearinghouseState', data: { user, dex: '', clearinghouseState: account } }));
    sent += 1;
  }
  return sent;
}

function streamRoute() {
  return {
    host,
    websocket: '/ws',
    connect({ socket }) {
      const record = { opened: Date.now(), closed: null, subscriptions: [] };
      stream.connections.push(record);
      const connection = { socket, wanted: [] };
      open.add(connection);
      socket.on('message', (data) => {
        let message;
        try {
          message = JSON.parse(data.toString());
        } catch {
          return;
        }
        if (message.method === 'ping') return socket.send('{"channel":"pong"}');
        const subscription = message.subscription;
        if (!subscription) return;
        record.subscriptions.push({ method: message.method, ...subscription });
        const same = (s) => JSON.stringify(s) === JSON.stringify(subscription);
        if (message.method === 'unsubscribe') {
          connection.wanted = connection.wanted.filter((s) => !same(s));
          return;
        }
        connection.wanted.push(subscription);
        socket.send(JSON.stringify({ channel: 'subscriptionResponse', data: message }));
        const frame = subscription.coin && marketFrame(subscription, Date.now());
        if (frame) socket.send(JSON.stringify(frame));
        if (subscription.type === 'webData3')
          socket.send(JSON.stringify({ channel: 'webData3', data: { userState: { user: subscription.user, serverTime: Date.now(), abstraction: null } } }));
      });
      const feed = setInterval(() => {
        if (stream.paused) return;
        const now = Date.now();
        for (const subscription of connection.wanted) {
          const frame = subscription.coin && marketFrame(subscription, now);
          if (frame) socket.send(JSON.stringify(frame));
        }
      }, feedEveryMs);
      socket.on('close', () => {
        record.closed = Date.now();
        open.delete(connection);
        clearInterval(feed);
      });
    },
  };
}

export default [streamRoute()];

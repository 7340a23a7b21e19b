// The Hyperliquid test network as the order path meets it: one perpetual with a fresh book, an
// empty account, and an exchange endpoint that checks every signature with ethers (not with
// qiv's own code) before it answers. A test chooses how the next exchange request is answered
// through `venue.next`: "accept", "reject", "drop" (the connection is cut after the request was
// read), "status500", "garbage" or "stall" (taken, never answered). `venue.onOrder`, when set,
// runs as each exchange request arrives, before it is answered.
import { createRequire } from 'node:module';

import { drop, send, sendJson, stall } from '../routes.mjs';

const requireFromE2e = createRequire(new URL('../../e2e/package.json', import.meta.url));
const { ethers } = requireFromE2e('ethers');
const { encode } = requireFromE2e('@msgpack/msgpack');

const host = 'api.hyperliquid-testnet.xyz';
const exchangeDomain = { name: 'Exchange', version: '1', chainId: 1337, verifyingContract: ethers.ZeroAddress };
const agentTypes = { Agent: [{ name: 'source', type: 'string' }, { name: 'connectionId', type: 'bytes32' }] };

// What the exchange saw, for the test to read: every request with its recovered signer, and the
// orders it took by client order id, each with its wire order and status ("open", "filled" or
// "canceled"). `positions` is the account's "assetPositions" and `marginUsed` its margin, which a
// test (or the venue stream's stand-in, after a fill) may set; `leverage` is what the last
// accepted leverage change set.
export const venue = {
  next: 'accept',
  exchange: [],
  orders: new Map(),
  positions: [],
  marginUsed: '0.0',
  leverage: { type: 'cross', value: 20 },
  onOrder: null,
  reset() {
    this.next = 'accept';
    this.onOrder = null;
    this.exchange = [];
    this.orders = new Map();
    this.positions = [];
    this.marginUsed = '0.0';
    this.leverage = { type: 'cross', value: 20 };
  },
};

function bigEndian(value) {
  const bytes = Buffer.alloc(8);
  bytes.writeBigUInt64BE(BigInt(value));
  return bytes;
}

// The agent signature's signer: the typed data over the hash of the MessagePack action, the nonce,
// no vault and the expiry.
function signer(request) {
  const packed = Buffer.from(encode(request.action, { useBigInt64: true }));
  const hashed = Buffer.concat([packed, bigEndian(request.nonce), Buffer.from([0]), Buffer.from([0]), bigEndian(request.expiresAfter)]);
  const connectionId = ethers.keccak256(hashed);
  const { r, s, v } = request.signature;
  return ethers.verifyTypedData(exchangeDomain, agentTypes, { source: 'b', connectionId }, ethers.Signature.from({ r, s, v })).toLowerCase();
}

const book = () => ({
  coin: 'BTC',
  time: Date.now(),
  levels: [[{ px: '99999', sz: '2', n: 1 }], [{ px: '100001', sz: '2', n: 1 }]],
});

const info = {
  perpDexs: () => [null],
  metaAndAssetCtxs: () => [
    { universe: [{ szDecimals: 5, name: 'BTC', maxLeverage: 40 }] },
    [{ markPx: '100000', oraclePx: '100000', funding: '0.0', openInterest: '1', dayNtlVlm: '1', prevDayPx: '99000' }],
  ],
  l2Book: book,
  candleSnapshot: () => [],
  clearinghouseState: () => ({ assetPositions: venue.positions, marginSummary: { accountValue: '1000', totalMarginUsed: venue.marginUsed }, time: Date.now() }),
  spotClearinghouseState: () => ({ balances: [] }),
  frontendOpenOrders: () =>
    [...venue.orders.values()]
      .filter((order) => order.status === 'open')
      .map(({ oid, cloid, wire }) => ({
        children: [],
        coin: 'BTC',
        isPositionTpsl: false,
        isTrigger: Boolean(wire.t.trigger),
        limitPx: wire.p,
        oid,
        orderType: wire.t.trigger ? (wire.t.trigger.tpsl === 'tp' ? 'Take Profit Market' : 'Stop Market') : 'Limit',
        origSz: wire.s,
        reduceOnly: wire.r,
        side: wire.b ? 'B' : 'A',
        sz: wire.s,
        tif: wire.t.limit ? wire.t.limit.tif : null,
        timestamp: Date.now(),
        triggerCondition: 'N/A',
        triggerPx: wire.t.trigger ? wire.t.trigger.triggerPx : '0.0',
        cloid,
      })),
  activeAssetData: (request) => ({
    user: request.user,
    coin: request.coin,
    leverage: venue.leverage,
    maxTradeSzs: ['1.0', '1.0'],
    availableToTrade: ['1000.0', '1000.0'],
    markPx: '100000.0',
  }),
  userFills: () => [],
  extraAgents: () => [],
  orderStatus: (request) => {
    const order = venue.orders.get(request.oid) ?? [...venue.orders.values()].find((taken) => taken.oid === request.oid);
    if (!order) return { status: 'unknownOid' };
    return { status: 'order', order: { order: { coin: 'BTC', oid: order.oid, cloid: order.cloid ?? null }, status: order.status ?? 'open' } };
  },
};

// Takes an exchange action as the venue would: an order rests (a trigger waits, an IOC fills at
// once, the exits of a grouped setup wait for the entry's fill), a cancel cancels, a leverage
// change sets the leverage.
function accepted(action) {
  if (action.type === 'updateLeverage') {
    venue.leverage = { type: action.isCross ? 'cross' : 'isolated', value: action.leverage };
    return { status: 'ok', response: { type: 'default' } };
  }
  if (action.type === 'cancel') {
    const statuses = action.cancels.map(({ o }) => {
      const order = [...venue.orders.values()].find((taken) => taken.oid === o && taken.status === 'open');
      if (!order) return { error: 'Order was never placed, already canceled, or filled.' };
      order.status = 'canceled';
      return 'success';
    });
    return { status: 'ok', response: { type: 'cancel', data: { statuses } } };
  }
  const grouped = action.grouping === 'normalTpsl';
  const statuses = action.orders.map((wire, leg) => {
    const oid = venue.orders.size + 1;
    const filled = wire.t.limit?.tif === 'Ioc';
    venue.orders.set(wire.c ?? `leg-${oid}`, { oid, cloid: wire.c, wire, status: filled ? 'filled' : 'open' });
    if (grouped && leg > 0) return 'waitingForFill';
    if (filled) return { filled: { totalSz: wire.s, avgPx: wire.p, oid } };
    return { resting: { oid, ...(wire.c ? { cloid: wire.c } : {}) } };
  });
  return { status: 'ok', response: { type: 'order', data: { statuses } } };
}

const answers = {
  accept: ({ response, request }) => sendJson(response, 200, accepted(request.action)),
  reject: ({ response }) => sendJson(response, 200, { status: 'err', response: 'Insufficient margin to place order.' }),
  drop: ({ raw, request }) => {
    accepted(request.action);
    drop(raw);
  },
  status500: ({ response }) => send(response, 500, 'internal error'),
  garbage: ({ response }) => send(response, 200, '<html>maintenance</html>'),
  // A venue that goes quiet may still have taken the order.
  stall: ({ response, request }) => {
    accepted(request.action);
    stall(response);
  },
};

export default [
  {
    host,
    method: 'POST',
    path: '/info',
    handle: ({ body, response }) => {
      const request = JSON.parse(body.toString('utf8'));
      const answer = info[request.type];
      if (answer) sendJson(response, 200, answer(request));
      else send(response, 422, 'unknown info type');
    },
  },
  {
    host,
    method: 'POST',
    path: '/exchange',
    handle: ({ request: raw, body, response, record }) => {
      const request = JSON.parse(body.toString('utf8'));
      let from = null;
      try {
        from = signer(request);
      } catch {
        from = null;
      }
      record.signer = from;
      const entry = { body: body.toString('utf8'), signer: from, nonce: request.nonce };
      venue.exchange.push(entry);
      if (!from) {
        sendJson(response, 200, { status: 'err', response: 'L1 error: invalid signature' });
        return;
      }
      venue.onOrder?.(entry);
      const next = venue.next;
      venue.next = 'accept';
      answers[next]({ raw, request, response });
    },
  },
];

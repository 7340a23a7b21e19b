// Derive's test network as the order path meets it: ETH perpetual and option instruments with
// their tickers, one subaccount of one wallet, its session keys, account, open orders and trade
// history, and the order, cancel and order-query calls. Every private call must carry headers
// whose signature of the timestamp recovers, with ethers, to the wallet or one of its session
// keys; every order's typed-data signature must recover to its signer, a trading session key of
// the subaccount's owner; every request body must fit the venue's published v3 schema, read from
// the fixtures. Nothing here uses qiv's own code.
//
// A test chooses how the next order or cancel is answered through `venue.next`: "accept",
// "reject", "drop" (the order is taken, then the connection is cut), "status500", "garbage" or
// "stall" (taken, never answered). `venue.onOrder`, when set, runs as each order or cancel arrives,
// before it is answered, so a test can look at what the program had written by then.
import { randomUUID } from 'node:crypto';
import { createRequire } from 'node:module';

import { fixture } from '../fixtures.mjs';
import { drop, send, sendJson, stall } from '../routes.mjs';

const requireFromE2e = createRequire(new URL('../../e2e/package.json', import.meta.url));
const { ethers } = requireFromE2e('ethers');

const host = 'testnet.api.derive.xyz';
// The venue's published schemas judge every request body.
const openapi = JSON.parse(fixture('derive', 'v3_openapi_subset.json'));

const domain = { name: 'Matching', version: '1.0', chainId: 11155111, verifyingContract: '0xeB8d770ec18DB98Db922E9D83260A585b9F0DeAD' };
const actionTypes = {
  Action: [
    { name: 'subaccountId', type: 'uint256' },
    { name: 'nonce', type: 'uint256' },
    { name: 'module', type: 'address' },
    { name: 'data', type: 'bytes' },
    { name: 'expiry', type: 'uint256' },
    { name: 'owner', type: 'address' },
    { name: 'signer', type: 'address' },
  ],
};
const tradeModule = '0xB8D20c2B7a1Ad2EE33Bc50eF10876eD3035b5e7b';
const sessionKeyModule = '0xe330CF64ff6EbF41699aad344Cb21d78db1D2bb6';
// The protocol's numbers for the scopes a session key may be granted.
const scopeCodes = { 'trade:orderbook:perp': 5n, 'trade:orderbook:option': 6n };
const tradingScopes = ['trade:orderbook:perp', 'trade:orderbook:option'];
// How far the authentication timestamp may be from the stand-in's clock.
const headerSkewMs = 60_000;

{
  const { domain_separators: separators } = JSON.parse(fixture('derive', 'server_checked_vectors.json'));
  if (ethers.TypedDataEncoder.hashDomain(domain) !== separators[String(domain.chainId)])
    throw new Error('the stand-in typed-data domain differs from the venue vectors');
}

// ---- Schema checking: the parts of JSON Schema the published schemas use. ----

const formats = {
  uuid: (v) => /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i.test(v),
  decimal: (v) => /^-?\d+(\.\d+)?$/.test(v),
  int32: (v) => Number.isInteger(v) && v >= -(2 ** 31) && v < 2 ** 31,
  int64: (v) => Number.isSafeInteger(v),
  uint8: (v) => Number.isInteger(v) && v >= 0 && v < 256,
  uint32: (v) => Number.isInteger(v) && v >= 0 && v < 2 ** 32,
  uint64: (v) => Number.isSafeInteger(v) && v >= 0,
};

function typeOf(value) {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'array';
  if (Number.isInteger(value)) return 'integer';
  return typeof value;
}

function resolve(schema) {
  if (!schema.$ref) return schema;
  const name = schema.$ref.replace('#/components/schemas/', '');
  const found = openapi.components.schemas[name];
  if (!found) throw new Error(`no schema ${schema.$ref}`);
  return { ...resolve(found), ...Object.fromEntries(Object.entries(schema).filter(([key]) => key !== '$ref')) };
}

// The problems of `value` against `schema`, each naming where it is.
export function schemaProblems(schema, value, where = 'body') {
  const s = resolve(schema);
  if (s.anyOf) {
    const fits = s.anyOf.some((option) => schemaProblems(option, value, where).length === 0);
    return fits ? [] : [`${where} fits none of its alternatives`];
  }
  const problems = [];
  if (s.type) {
    const allowed = Array.isArray(s.type) ? s.type : [s.type];
    const actual = typeOf(value);
    if (!allowed.includes(actual) && !(actual === 'integer' && allowed.includes('number')))
      return [`${where} is ${actual}, not ${allowed.join(' or ')}`];
  }
  if (value === null) return problems;
  if (s.enum && !s.enum.includes(value)) problems.push(`${where} ${JSON.stringify(value)} is not one of ${s.enum.join(', ')}`);
  if (s.format && formats[s.format] && !formats[s.format](value)) problems.push(`${where} is not a ${s.format}`);
  if (typeof s.minimum === 'number' && typeof value === 'number' && value < s.minimum) problems.push(`${where} is below ${s.minimum}`);
  if (typeOf(value) === 'object') {
    for (const key of s.required ?? []) if (!(key in value)) problems.push(`${where}.${key} is missing`);
    for (const [key, member] of Object.entries(value)) {
      const property = s.properties?.[key];
      if (property) problems.push(...schemaProblems(property, member, `${where}.${key}`));
      else if (s.additionalProperties && typeof s.additionalProperties === 'object')
        problems.push(...schemaProblems(s.additionalProperties, member, `${where}.${key}`));
    }
  }
  if (Array.isArray(value) && s.items) value.forEach((item, i) => problems.push(...schemaProblems(s.items, item, `${where}[${i}]`)));
  return problems;
}

// The problems of a request body against its path's published request schema.
export function requestProblems(route, body) {
  const operation = openapi.paths[route]?.post;
  const schema = operation?.requestBody?.content?.['application/json']?.schema;
  if (!schema) return [`no published schema for ${route}`];
  return schemaProblems(schema, body);
}

// The problems of a result against its path's published reply schema: the stand-in's own
// answers are held to the venue's shapes too.
function replyProblems(route, result) {
  const schema = openapi.paths[route]?.post?.responses?.['200']?.content?.['application/json']?.schema;
  return schema ? schemaProblems(schema, result, `${route} result`) : [`no published reply schema for ${route}`];
}

// ---- The venue's state. ----

const instruments = [
  {
    instrument_name: 'ETH-PERP',
    instrument_type: 'perp',
    tick_size: '0.01',
    amount_step: '0.001',
    minimum_amount: '0.01',
    maximum_amount: '10000',
    base_asset_address: '0xAf65752C4643E25C02F693f9D4FE19cF23a095E3',
    base_asset_sub_id: '0',
    mark: '3000',
  },
  // One expiry of options around the money, calls and puts, so the options and volatility views
  // have a chain to show.
  ...[2800, 2900, 3000, 3100, 3200].flatMap((strike) =>
    ['C', 'P'].map((type) => ({
      instrument_name: `ETH-20270625-${strike}-${type}`,
      instrument_type: 'option',
      tick_size: '0.1',
      amount_step: '0.01',
      minimum_amount: '0.01',
      maximum_amount: '10000',
      base_asset_address: '0xBcB494059969DAaB460E0B5d4f5c2366aab79aA1',
      base_asset_sub_id: '39614081257132168796771975168',
      mark: String(Math.max(type === 'C' ? 3000 - strike : strike - 3000, 0) + 410),
    })),
  ),
];

// The subaccount's one position: a long in the perpetual, a little in profit.
const position = () => ({
  instrument_name: 'ETH-PERP',
  instrument_type: 'perp',
  amount: '0.5',
  amount_step: '0.001',
  average_price: '2950',
  average_price_excl_fees: '2949.7',
  creation_timestamp: Date.now() - 3_600_000,
  cumulative_funding: '-0.12',
  pending_funding: '0',
  delta: '0.5',
  gamma: '0',
  theta: '0',
  vega: '0',
  index_price: '3000.4',
  mark_price: '3000',
  mark_value: '1500',
  initial_margin: '150',
  maintenance_margin: '75',
  open_orders_margin: '0',
  leverage: '10',
  liquidation_price: '2710.5',
  net_settlements: '0',
  realized_pnl: '0',
  realized_pnl_excl_fees: '0.15',
  total_fees: '0.15',
  unrealized_pnl: '25',
  unrealized_pnl_excl_fees: '25.15',
});

// What the venue holds and saw, for the test to set and read.
export const venue = {
  next: 'accept',
  // Every private call: its path, body, the headers' signer and the problems found.
  calls: [],
  // Orders and cancels as they arrived, with their recovered signers.
  exchange: [],
  // Problems of the stand-in's own results against the reply schemas; none are expected.
  replyProblems: [],
  // Orders by id, in the Order schema.
  orders: new Map(),
  sessions: [],
  subaccounts: new Map(),
  // Every session-key registration: its body and the wallet ethers recovered from its signature.
  registrations: [],
  onOrder: null,
  // Venue streams as they connected: every message received and the channels subscribed.
  streams: [],
  reset() {
    this.next = 'accept';
    this.calls = [];
    this.exchange = [];
    this.replyProblems = [];
    this.orders = new Map();
    this.sessions = [];
    this.subaccounts = new Map();
    this.registrations = [];
    this.onOrder = null;
    for (const stream of this.streams) stream.close();
    this.streams = [];
  },
  // A subaccount of `wallet`, with no session key yet.
  openSubaccount({ wallet, subaccount }) {
    this.subaccounts.set(Number(subaccount), wallet.toLowerCase());
  },
  // A subaccount of `wallet` with `key` registered as its trading session key for an hour, as a
  // wallet approval on the venue's own site would leave it.
  registerSession({ wallet, key, subaccount, expirySec = Math.floor(Date.now() / 1000) + 3600 }) {
    this.subaccounts.set(Number(subaccount), wallet.toLowerCase());
    this.sessions.push({
      wallet: wallet.toLowerCase(),
      public_session_key: key.toLowerCase(),
      subaccount_ids: [Number(subaccount)],
      expiry_sec: expirySec,
      protocol_scopes: [...tradingScopes],
      offchain_scopes: ['account_info'],
      label: 'qiv',
      registered_sec: Math.floor(Date.now() / 1000),
      ip_whitelist: [],
    });
  },
};

function liveSessions(wallet) {
  const now = Math.floor(Date.now() / 1000);
  return venue.sessions.filter((s) => s.wallet === wallet && s.expiry_sec > now);
}

function ticker(instrument) {
  const mark = Number(instrument.mark);
  const pricing =
    instrument.instrument_type === 'option'
      ? { ai: '0.62', bi: '0.58', i: '0.6', d: '0.52', g: '0.0011', t: '-3.1', v: '6.2', r: '1.1', m: instrument.mark, f: '3010', df: '1' }
      : null;
  return {
    t: Date.now(),
    A: '25',
    B: '25',
    a: String(mark + 1),
    b: String(mark - 1),
    I: instrument.mark,
    M: instrument.mark,
    f: instrument.instrument_type === 'perp' ? '0.0000125' : null,
    maxp: String(mark * 1.05),
    minp: String(mark * 0.95),
    option_pricing: pricing,
    stats: { c: '12', v: '1000', n: 40, h: String(mark + 50), l: String(mark - 50), p: '0.01', pr: '30', oi: '5000' },
  };
}

function instrumentRow(instrument) {
  const { mark, ...row } = instrument;
  const option = instrument.instrument_type === 'option';
  return {
    ...row,
    is_active: true,
    base_currency: 'ETH',
    quote_currency: 'USDC',
    base_fee: '0.5',
    maker_fee_rate: '0.0001',
    taker_fee_rate: '0.0003',
    fifo_min_allocation: '0',
    pro_rata_amount_step: '0.01',
    pro_rata_fraction: '0',
    scheduled_activation: 1700000000,
    scheduled_deactivation: 9007199254740991,
    erc20_details: null,
    option_details: option
      ? { expiry: 1813910400, index: 'ETH-USD', option_type: instrument.instrument_name.at(-1), strike: instrument.instrument_name.split('-')[2], settlement_price: null }
      : null,
    perp_details: option ? null : { aggregate_funding: '0', funding_rate: '0.0000125', index: 'ETH-USD', max_rate_per_hour: '0.004', min_rate_per_hour: '-0.004' },
  };
}

const rpcError = (id, code, message) => ({ id, error: { code, message } });
const rpcResult = (id, result) => ({ id, result });
// A result of `route`, checked against its reply schema first.
const checkedResult = (route, id, result) => {
  venue.replyProblems.push(...replyProblems(route, result));
  return rpcResult(id, result);
};

function orderRow(body, status) {
  const now = Date.now();
  return {
    order_id: randomUUID(),
    subaccount_id: body.subaccount_id,
    instrument_name: body.instrument_name,
    direction: body.direction,
    amount: body.amount,
    limit_price: body.limit_price,
    max_fee: body.max_fee,
    order_type: body.order_type ?? 'limit',
    time_in_force: body.time_in_force ?? 'gtc',
    label: body.label ?? '',
    nonce: body.nonce,
    signer: body.signer,
    signature: body.signature,
    signature_expiry_sec: body.signature_expiry_sec,
    order_status: status,
    filled_amount: status === 'filled' ? body.amount : '0',
    average_price: status === 'filled' ? body.limit_price : '0',
    order_fee: '0',
    extra_fee: '0',
    mmp: false,
    is_transfer: false,
    creation_timestamp: now,
    last_update_timestamp: now,
    quote_id: null,
    replaced_order_id: null,
    signed_limit_price: null,
    trigger_price: null,
  };
}

// The order a signed request asks for, kept as the venue keeps it: a market order fills, a limit
// order rests.
function takeOrder(body) {
  const row = orderRow(body, body.order_type === 'market' ? 'filled' : 'open');
  venue.orders.set(row.order_id, row);
  return row;
}

// The signer of an order's typed data, or null.
function orderSigner(body, owner) {
  const instrument = instruments.find((i) => i.instrument_name === body.instrument_name);
  if (!instrument) return null;
  const data = ethers.AbiCoder.defaultAbiCoder().encode(
    ['address', 'uint256', 'int256', 'int256', 'uint256', 'uint256', 'bool'],
    [
      instrument.base_asset_address,
      BigInt(instrument.base_asset_sub_id),
      ethers.parseUnits(body.limit_price, 18),
      ethers.parseUnits(body.amount, 18),
      ethers.parseUnits(body.max_fee, 18),
      body.subaccount_id,
      body.direction === 'buy',
    ],
  );
  const message = {
    subaccountId: body.subaccount_id,
    nonce: BigInt(body.nonce),
    module: tradeModule,
    data,
    expiry: body.signature_expiry_sec,
    owner,
    signer: body.signer,
  };
  try {
    return ethers.verifyTypedData(domain, actionTypes, message, body.signature).toLowerCase();
  } catch {
    return null;
  }
}

// The wallet whose typed-data signature registers the session key, or null: the key's address,
// expiry, scopes and subaccounts, ABI-encoded, are the action's data, on subaccount 0.
function registrationSigner(body) {
  try {
    const scopes = body.protocol_scopes.map((scope) => {
      if (!(scope in scopeCodes)) throw new Error(`unknown scope ${scope}`);
      return scopeCodes[scope];
    });
    const data = ethers.AbiCoder.defaultAbiCoder().encode(
      ['address', 'uint256', 'uint256[]', 'uint256[]'],
      [body.public_session_key, body.expiry_sec, scopes, (body.subaccount_ids ?? []).map(BigInt)],
    );
    const message = {
      subaccountId: 0,
      nonce: BigInt(body.nonce),
      module: sessionKeyModule,
      data,
      expiry: body.signature_expiry_sec,
      owner: body.wallet,
      signer: body.signer,
    };
    return ethers.verifyTypedData(domain, actionTypes, message, body.signature).toLowerCase();
  } catch {
    return null;
  }
}

// The signer of the authentication headers, when they are well formed, fresh and signed by the
// wallet or one of its live session keys; else null.
function authenticated(headers) {
  const wallet = String(headers['x-derivewallet'] ?? '').toLowerCase();
  const timestamp = String(headers['x-derivetimestamp'] ?? '');
  const signature = String(headers['x-derivesignature'] ?? '');
  if (!/^0x[0-9a-f]{40}$/.test(wallet) || !/^\d+$/.test(timestamp) || !/^0x[0-9a-f]{130}$/.test(signature)) return null;
  if (Math.abs(Date.now() - Number(timestamp)) > headerSkewMs) return null;
  let signer;
  try {
    signer = ethers.verifyMessage(timestamp, signature).toLowerCase();
  } catch {
    return null;
  }
  const allowed = signer === wallet || liveSessions(wallet).some((s) => s.public_session_key === signer);
  return allowed ? { wallet, signer } : null;
}

function ownsSubaccount(wallet, id) {
  return venue.subaccounts.get(Number(id)) === wallet;
}

// A trading session key of the subaccount's owner, or the owner itself.
function maySign(owner, subaccount, signer) {
  if (signer === owner) return true;
  return liveSessions(owner).some(
    (s) =>
      s.public_session_key === signer &&
      s.subaccount_ids.includes(Number(subaccount)) &&
      tradingScopes.every((scope) => s.protocol_scopes.includes(scope)),
  );
}

function openOrdersOf(id) {
  return [...venue.orders.values()].filter((o) => o.subaccount_id === Number(id) && o.order_status === 'open');
}

function subaccountRow(id) {
  return {
    subaccount_id: Number(id),
    label: 'qiv test',
    currency: ['USDC'],
    margin_type: 'SM',
    manager_id: 0,
    risk_universe_id: 1,
    failed_to_fetch: false,
    is_under_liquidation: false,
    subaccount_value: '10000',
    initial_margin: '9000',
    maintenance_margin: '9500',
    open_orders_margin: '0',
    projected_margin_change: '0',
    mm_credits: '0',
    collaterals_value: '10000',
    collaterals_initial_margin: '0',
    collaterals_maintenance_margin: '0',
    positions_value: '1500',
    positions_initial_margin: '0',
    positions_maintenance_margin: '0',
    collaterals: [],
    positions: [position()],
    open_orders: openOrdersOf(id),
    vault_deposit_holds: [],
  };
}

const answers = {
  accept: ({ response, id, result, route }) => sendJson(response, 200, checkedResult(route, id, result())),
  reject: ({ response, id }) => sendJson(response, 200, rpcError(id, 11000, 'Insufficient funds to place order')),
  drop: ({ raw, result }) => {
    result();
    drop(raw);
  },
  status500: ({ response }) => send(response, 500, 'internal error'),
  garbage: ({ response }) => send(response, 200, '<html>maintenance</html>'),
  // A venue that goes quiet may still have taken the order.
  stall: ({ response, result }) => {
    result();
    stall(response);
  },
};

// Orders and cancels: `result` takes the request on the venue's side and gives its answer.
function exchangeCall({ raw, response, id, entry, result }) {
  venue.exchange.push(entry);
  venue.onOrder?.(entry);
  const next = venue.next;
  venue.next = 'accept';
  answers[next]({ raw, response, id, result, route: entry.path });
}

const privateCalls = {
  // Only the wallet itself registers a key, for subaccounts it owns, with its own signature.
  '/private/set_session_key': ({ auth, body, id, route }) => {
    const wallet = body.wallet.toLowerCase();
    const signer = registrationSigner(body);
    venue.registrations.push({ body, signer });
    if (auth.signer !== wallet || auth.wallet !== wallet) return rpcError(id, 14000, 'Only the wallet registers session keys');
    if (signer !== wallet || body.signer.toLowerCase() !== wallet) return rpcError(id, 14014, 'Invalid signature');
    if (Number(body.signature_expiry_sec) < Date.now() / 1000) return rpcError(id, 14015, 'Signature expired');
    const ids = body.subaccount_ids ?? [];
    if (ids.length === 0 || !ids.every((sub) => ownsSubaccount(wallet, sub))) return rpcError(id, 14001, 'Subaccount not found');
    const key = {
      public_session_key: body.public_session_key.toLowerCase(),
      subaccount_ids: ids.map(Number),
      expiry_sec: body.expiry_sec,
      protocol_scopes: [...body.protocol_scopes],
      offchain_scopes: [...body.offchain_scopes],
      label: body.label ?? null,
      ip_whitelist: body.ip_whitelist ?? [],
    };
    venue.sessions.push({ wallet, ...key, registered_sec: Math.floor(Date.now() / 1000) });
    return checkedResult(route, id, key);
  },
  '/private/session_keys': ({ auth, body, id, route }) => {
    if (body.wallet.toLowerCase() !== auth.wallet) return rpcError(id, 14000, 'Wallet does not match the signed headers');
    const keys = liveSessions(auth.wallet).map(({ wallet, ...key }) => key);
    return checkedResult(route, id, { public_session_keys: keys });
  },
  '/private/get_subaccount': ({ auth, body, id, route }) =>
    ownsSubaccount(auth.wallet, body.subaccount_id) ? checkedResult(route, id, subaccountRow(body.subaccount_id)) : rpcError(id, 14001, 'Subaccount not found'),
  '/private/get_open_orders': ({ auth, body, id, route }) =>
    ownsSubaccount(auth.wallet, body.subaccount_id)
      ? checkedResult(route, id, { subaccount_id: body.subaccount_id, orders: openOrdersOf(body.subaccount_id) })
      : rpcError(id, 14001, 'Subaccount not found'),
  '/private/get_trade_history': ({ auth, body, id, route }) =>
    ownsSubaccount(auth.wallet, body.subaccount_id)
      ? checkedResult(route, id, { subaccount_id: body.subaccount_id, trades: [], pagination: { count: 0, num_pages: 0 } })
      : rpcError(id, 14001, 'Subaccount not found'),
  '/private/get_order': ({ auth, body, id, route }) => {
    const order = venue.orders.get(body.order_id);
    if (!ownsSubaccount(auth.wallet, body.subaccount_id) || !order || order.subaccount_id !== body.subaccount_id)
      return rpcError(id, 11006, 'Order does not exist');
    return checkedResult(route, id, order);
  },
  '/private/get_order_history': ({ auth, body, id, route }) => {
    if (!ownsSubaccount(auth.wallet, body.subaccount_id)) return rpcError(id, 14001, 'Subaccount not found');
    const from = body.from_timestamp ?? 0;
    const orders = [...venue.orders.values()].filter((o) => o.subaccount_id === body.subaccount_id && o.creation_timestamp >= from);
    return checkedResult(route, id, { subaccount_id: body.subaccount_id, orders, pagination: { count: orders.length, num_pages: 1 } });
  },
};

function privateRoute(route) {
  return {
    host,
    method: 'POST',
    path: `/v3${route}`,
    handle: ({ request: raw, body: bytes, response, record }) => {
      let body;
      try {
        body = JSON.parse(bytes.toString('utf8'));
      } catch {
        sendJson(response, 200, rpcError(null, -32700, 'Parse error'));
        return;
      }
      const problems = requestProblems(route, body);
      const auth = authenticated(raw.headers);
      const call = { path: route, body, signer: auth?.signer ?? null, problems };
      venue.calls.push(call);
      record.signer = call.signer;
      record.problems = problems;
      const id = randomUUID();
      if (problems.length > 0) {
        sendJson(response, 200, rpcError(id, -32602, `Invalid params: ${problems.join('; ')}`));
        return;
      }
      if (!auth) {
        sendJson(response, 200, rpcError(id, 14014, 'Authentication failed'));
        return;
      }
      if (route === '/private/order') {
        const signer = orderSigner(body, venue.subaccounts.get(body.subaccount_id) ?? ethers.ZeroAddress);
        const owner = venue.subaccounts.get(body.subaccount_id);
        const entry = { path: route, body, signer, authenticatedBy: auth.signer };
        if (!owner || owner !== auth.wallet || signer !== body.signer.toLowerCase() || !maySign(owner, body.subaccount_id, signer)) {
          venue.exchange.push(entry);
          sendJson(response, 200, rpcError(id, 14014, 'Invalid signature'));
          return;
        }
        exchangeCall({ raw, response, id, entry, result: () => ({ order: takeOrder(body), trades: [] }) });
        return;
      }
      if (route === '/private/cancel') {
        const entry = { path: route, body, signer: auth.signer, authenticatedBy: auth.signer };
        const order = venue.orders.get(body.order_id);
        if (!ownsSubaccount(auth.wallet, body.subaccount_id) || !order || order.order_status !== 'open') {
          venue.exchange.push(entry);
          sendJson(response, 200, rpcError(id, 11006, 'Order does not exist'));
          return;
        }
        exchangeCall({
          raw,
          response,
          id,
          entry,
          result: () => {
            order.order_status = 'cancelled';
            order.cancel_reason = 'user_request';
            order.last_update_timestamp = Date.now();
            return order;
          },
        });
        return;
      }
      sendJson(response, 200, privateCalls[route]({ auth, body, id, route }));
    },
  };
}

const publicCalls = {
  '/public/get_all_instruments': (body) => ({
    instruments: instruments.filter((i) => i.instrument_type === body.instrument_type).map(instrumentRow),
    pagination: { count: instruments.filter((i) => i.instrument_type === body.instrument_type).length, num_pages: 1 },
  }),
  '/public/get_ticker': (body) => {
    const instrument = instruments.find((i) => i.instrument_name === body.instrument_name);
    return instrument ? ticker(instrument) : null;
  },
  '/public/get_tickers': (body) => ({
    tickers: Object.fromEntries(
      instruments.filter((i) => i.instrument_type === body.instrument_type).map((i) => [i.instrument_name, ticker(i)]),
    ),
  }),
};

function publicRoute(route) {
  return {
    host,
    method: 'POST',
    path: `/v3${route}`,
    handle: ({ body: bytes, response, record }) => {
      let body;
      try {
        body = JSON.parse(bytes.toString('utf8'));
      } catch {
        sendJson(response, 200, rpcError(null, -32700, 'Parse error'));
        return;
      }
      const problems = requestProblems(route, body);
      record.problems = problems;
      const id = randomUUID();
      if (problems.length > 0) {
        sendJson(response, 200, rpcError(id, -32602, `Invalid params: ${problems.join('; ')}`));
        return;
      }
      const result = publicCalls[route](body);
      sendJson(response, 200, result ? checkedResult(route, id, result) : rpcError(id, 12001, 'Instrument not found'));
    },
  };
}

// Books and tickers are published this often, so a subscribed book stays fresh.
const publishMs = 500;

function bookOf(instrument, publishId) {
  const mark = Number(instrument.mark);
  const side = (sign) => [1, 2, 3].map((step) => ({ price: String(mark + sign * step), amount: String(10 * step) }));
  return { instrument_name: instrument.instrument_name, publish_id: publishId, timestamp: Date.now(), bids: side(-1), asks: side(1) };
}

// The venue stream: login with a signed timestamp, then public and private channels.
function connectStream({ socket }) {
  const stream = { received: [], channels: new Set(), login: null, timers: new Map(), close: () => socket.close() };
  venue.streams.push(stream);
  const sendMessage = (message) => socket.readyState === socket.OPEN && socket.send(JSON.stringify(message));
  const publish = (channel) => {
    const [kind, name] = channel.split('.');
    const instrument = instruments.find((i) => i.instrument_name === name);
    if (!instrument || (kind !== 'orderbook' && kind !== 'ticker_slim')) return false;
    let publishId = 0;
    const timer = setInterval(() => {
      publishId += 1;
      const data =
        kind === 'orderbook' ? bookOf(instrument, publishId) : { timestamp: Date.now(), instrument_ticker: ticker(instrument) };
      sendMessage({ method: 'subscription', params: { channel, data } });
    }, publishMs);
    stream.timers.set(channel, timer);
    return true;
  };
  socket.on('close', () => stream.timers.forEach((timer) => clearInterval(timer)));
  socket.on('message', (bytes) => {
    let message;
    try {
      message = JSON.parse(bytes.toString('utf8'));
    } catch {
      return;
    }
    stream.received.push(message);
    const { id, method, params = {} } = message;
    if (method === 'public/login') {
      const auth = authenticated({
        'x-derivewallet': params.wallet,
        'x-derivetimestamp': String(params.timestamp),
        'x-derivesignature': params.signature,
      });
      stream.login = auth;
      if (!auth) return sendMessage(rpcError(id, 14014, 'Authentication failed'));
      const ids = [...venue.subaccounts].filter(([, wallet]) => wallet === auth.wallet).map(([sub]) => sub);
      return sendMessage(rpcResult(id, ids));
    }
    if (method === 'subscribe') {
      const status = {};
      for (const channel of params.channels ?? []) {
        const [sub, kind] = channel.split('.');
        const isPrivate = ['orders', 'trades', 'balances'].includes(kind);
        if (isPrivate) status[channel] = stream.login && ownsSubaccount(stream.login.wallet, sub) ? 'ok' : 'not authorized';
        else status[channel] = stream.channels.has(channel) || publish(channel) ? 'ok' : 'invalid channel';
        if (status[channel] === 'ok') stream.channels.add(channel);
      }
      return sendMessage(rpcResult(id, { status, current_subscriptions: [...stream.channels] }));
    }
    if (method === 'unsubscribe') {
      const status = {};
      for (const channel of params.channels ?? []) {
        status[channel] = stream.channels.delete(channel) ? 'ok' : 'not subscribed';
        clearInterval(stream.timers.get(channel));
        stream.timers.delete(channel);
      }
      return sendMessage(rpcResult(id, { status, remaining_subscriptions: [...stream.channels] }));
    }
    return sendMessage(rpcError(id, -32601, 'Method not found'));
  });
}

export default [
  ...Object.keys(publicCalls).map(publicRoute),
  ...[...Object.keys(privateCalls), '/private/order', '/private/cancel'].map(privateRoute),
  { host, websocket: '/v3/ws', connect: connectStream },
];

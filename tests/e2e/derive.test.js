// Orders on the Derive test network, end to end: the real application against a stand-in of the
// venue that checks every header and order signature with ethers and every request body against
// the venue's published schemas. Limit and market orders and cancels go through review to
// accepted, by agent and by pointer; an order whose answer is lost, or whose submission is killed, is sent once,
// journaled as submitting before the venue sees it, stands as unknown, also after a restart, and
// reconciling resolves it when the venue has it.
//
// The scope is a returning user's: the owner wallet is watched, its subaccount entered, and the
// session key that the wallet once registered is already in the Secret Service and on the venue.
// The test makes both keys itself and stores the session key as the application keeps its keys.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { readdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { ethers } from 'ethers';

import { startStandin } from '../standin/standin.mjs';
import { venue } from '../standin/routes/derive.mjs';
import { appPaths, rpcReady } from './support/app.js';
import { commandThrough, exchange } from './support/agent_socket.js';
import { display } from './support/desktop.js';
import { pointer } from './support/pointer.js';
import { standinEnv } from './support/online.js';
import { desktopEnv, isolatedHome, start, waitFor } from './support/programs.js';
import { lostAnswerTests } from './support/trades.js';

const run = promisify(execFile);
const subaccount = 31337;
// The Derive test network's key slot (venue 1 × 2 + network 0) and the trading role.
const keyAccount = 'v1-2-0';
const derivedScope = 2;
const secretLike = /[0-9a-fA-F]{64}/;

// Replaces the trading key of the Derive test slot in the Secret Service with `wallet`'s key.
async function storeSessionKey(wallet) {
  const attributes = ['service', 'ozz.qiv.crypto', 'account', keyAccount];
  await run('secret-tool', ['clear', ...attributes]).catch(() => {});
  await new Promise((resolve, reject) => {
    const child = execFile(
      'secret-tool',
      ['store', '--label', 'qiv trading key', 'xdg:schema', 'ozz.qiv.crypto', ...attributes, 'address', wallet.address.toLowerCase().slice(2)],
      (error) => (error ? reject(error) : resolve()),
    );
    child.stdin.end(Buffer.from(wallet.privateKey.slice(2), 'hex'));
  });
}

describe('derive orders', { timeout: 300_000 }, () => {
  const owner = ethers.Wallet.createRandom();
  const session = ethers.Wallet.createRandom();
  const shown = display();
  let standin;
  let home;
  let app;
  let socket;

  const call = async (request) => JSON.parse(await exchange(socket, `${JSON.stringify(request)}\n`));
  const crypto = (operation, args = {}) =>
    call({ method: 'crypto', operation, expected_venue: 'derive', expected_network: 'testnet', ...args });
  const snapshot = () => call({ method: 'crypto', operation: 'state' });
  const journalPhase = () => {
    const file = path.join(appPaths(home).dataDirectory, 'crypto-v1.json');
    return JSON.parse(readFileSync(file, 'utf8')).scopes[derivedScope].intent.phase;
  };

  const launch = async () => {
    app = start('qiv', { env: { ...home.env, ...desktopEnv(), ...standinEnv(standin) } });
    [, socket] = await app.stderrLine(rpcReady);
    const state = await snapshot();
    // The program starts on its first venue. Moving to a scope whose order is in doubt loads no
    // markets there and says so (OrderInFlight), but the move itself is made.
    if (state.venue !== 'derive') {
      const moved = await call({ method: 'crypto', operation: 'venue', venue: 'derive', expected_venue: state.venue, expected_network: 'testnet' });
      assert.ok(moved.ok || moved.error === 'OrderInFlight', JSON.stringify(moved));
      assert.equal((await snapshot()).venue, 'derive');
    }
  };

  // A new home whose Derive test scope watches the owner with its subaccount; the session check
  // of the first account refresh finds the registered key.
  const freshApp = async () => {
    await app?.stop();
    home = await isolatedHome();
    venue.reset();
    venue.registerSession({ wallet: owner.address, key: session.address, subaccount });
    await launch();
    // The subaccount first, so that the account refresh below is for it.
    for (const [operation, args] of [['subaccount', { subaccount_id: String(subaccount) }], ['watch', { address: owner.address }], ['refresh', {}]]) {
      const reply = await crypto(operation, args);
      assert.equal(reply.ok, true, `${operation}: ${JSON.stringify(reply)}`);
    }
    let last;
    await waitFor(async () => {
      last = await snapshot();
      return last.agent_approved && last.selected_market === 'ETH-PERP' && last.account?.subaccount_id === subaccount;
    }, { timeoutMs: 30_000, what: () => `the Derive session and account: ${last?.message}` });
  };

  const limitBuy = { side: 'buy', kind: 'limit', tif: 'gtc', size: '0.1', price: '2990', max_fee: '10' };
  const reviewOrder = async (ticket = limitBuy) => {
    const reviewed = await crypto('review', ticket);
    assert.equal(reviewed.ok, true, JSON.stringify(reviewed));
    assert.equal(reviewed.review.phase, 'reviewed');
    return reviewed.review;
  };
  const settledPhase = (wanted, timeoutMs = 20_000) =>
    waitFor(async () => {
      const state = await snapshot();
      return state.review.phase === wanted && state;
    }, { what: `the phase ${wanted}`, timeoutMs });

  // What every private call the venue saw must hold: a body the schema accepts, headers signed by
  // the registered session key.
  const assertCallsSound = () => {
    assert.ok(venue.calls.length > 0);
    for (const { path: route, problems, signer } of venue.calls) {
      assert.deepEqual(problems, [], `${route} fits its schema`);
      assert.equal(signer, session.address.toLowerCase(), `${route} is signed by the session key`);
    }
    assert.deepEqual(venue.replyProblems, [], 'the stand-in answered in the venue shapes');
  };

  before(async () => {
    standin = await startStandin({ routeSets: ['derive'] });
    await storeSessionKey(session);
  });

  after(async () => {
    await app?.stop();
    await standin?.close();
    await run('secret-tool', ['clear', 'service', 'ozz.qiv.crypto', 'account', keyAccount]).catch(() => {});
  });

  test('a limit order and its cancel go through review to accepted', async () => {
    await freshApp();
    const state = await snapshot();
    assert.equal(state.agent, session.address.toLowerCase());
    assert.equal(state.owner, owner.address.toLowerCase());

    const review = await reviewOrder();
    assert.equal(review.action.label, review.cloid);
    const submitted = await crypto('submit', { review_id: review.id });
    assert.equal(submitted.ok, true, JSON.stringify(submitted));
    const accepted = await settledPhase('accepted');
    assert.equal(venue.exchange.length, 1);
    const [order] = venue.exchange;
    assert.equal(order.signer, session.address.toLowerCase(), 'ethers recovers the session key from the order');
    const { nonce, signer, signature, signature_expiry_sec: expiry, ...params } = order.body;
    assert.deepEqual(params, review.action, 'the reviewed parameters are what was sent');
    assert.equal(typeof nonce, 'string');
    assert.equal(signer, session.address.toLowerCase());
    assert.match(signature, /^0x[0-9a-f]{130}$/);
    assert.ok(Number.isInteger(expiry));

    const [placed] = [...venue.orders.values()];
    await waitFor(async () => (await snapshot()).open_orders?.some((row) => row.order_id === placed.order_id), {
      what: 'the placed order among the open orders',
    });
    const cancel = await crypto('cancel', { order_id: placed.order_id });
    assert.equal(cancel.ok, true, JSON.stringify(cancel));
    assert.equal(cancel.review.operation, 'cancel');
    assert.equal((await crypto('submit', { review_id: cancel.review.id })).ok, true);
    await settledPhase('accepted');
    assert.equal(venue.exchange.length, 2);
    assert.deepEqual(venue.exchange[1].body, { subaccount_id: subaccount, order_id: placed.order_id, instrument_name: 'ETH-PERP' });
    assert.equal(placed.order_status, 'cancelled');
    assertCallsSound();

    assert.doesNotMatch(JSON.stringify(accepted), secretLike, 'no key in a reply');
    assert.doesNotMatch(app.stderr(), secretLike, 'no key in the log');
    for (const entry of await readdir(home.root, { withFileTypes: true, recursive: true })) {
      if (!entry.isFile()) continue;
      const file = path.join(entry.parentPath ?? entry.path, entry.name);
      assert.doesNotMatch(readFileSync(file).toString('latin1'), secretLike, `no key in ${path.relative(home.root, file)}`);
    }
  });

  // A market order is priced from the streamed book: the best ask moved by the slippage allowance
  // and put on the tick grid below it.
  test('a market order priced from a fresh streamed book is accepted', async () => {
    await freshApp();
    await waitFor(() => venue.streams.length > 0, { what: 'the venue stream', timeoutMs: 30_000 });
    await waitFor(async () => (await snapshot()).stream.book_fresh, { what: 'a fresh streamed book', timeoutMs: 30_000 });
    const review = await reviewOrder({ side: 'buy', kind: 'market', size: '0.1', max_fee: '10', slippage_bps: '50' });
    assert.equal(review.action.order_type, 'market');
    assert.equal(review.action.time_in_force, 'ioc');
    assert.equal(review.action.limit_price, '3016');
    assert.equal((await crypto('submit', { review_id: review.id })).ok, true);
    await settledPhase('accepted');
    assert.equal(venue.exchange.length, 1);
    assert.equal([...venue.orders.values()][0].order_status, 'filled');
    assertCallsSound();
  });

  // Derive takes limit and market orders only, and sets leverage from the account's margin.
  test('trigger orders and leverage changes are refused before anything is signed', async () => {
    if (!app) await freshApp();
    const sent = venue.exchange.length;
    for (const kind of ['stop_loss', 'take_profit']) {
      const refused = await crypto('review', { ...limitBuy, kind, trigger: '2900' });
      assert.equal(refused.error, 'DeriveV1SupportsLimitAndMarket', kind);
    }
    assert.equal((await crypto('leverage', { leverage: '5', cross: 'true' })).error, 'DeriveLeverageSetByVenueMargin');
    assert.equal(venue.exchange.length, sent, 'nothing more reached the venue');
  });

  test('an order the venue refuses is rejected and the status says why', async () => {
    await freshApp();
    venue.next = 'reject';
    const review = await reviewOrder();
    assert.equal((await crypto('submit', { review_id: review.id })).ok, true);
    const rejected = await settledPhase('rejected');
    assert.equal(rejected.message, 'Insufficient funds to place order');
    assert.equal(venue.orders.size, 0);
    assert.ok((await crypto('review', limitBuy)).ok, 'a rejected order leaves the scope free to review again');
  });

  // A cancel carries the venue's order id, so reconciling asks for that order itself.
  test('a cancel whose answer is lost is reconciled through its order id', async () => {
    await freshApp();
    const review = await reviewOrder();
    assert.equal((await crypto('submit', { review_id: review.id })).ok, true);
    await settledPhase('accepted');
    const [placed] = [...venue.orders.values()];
    await waitFor(async () => (await snapshot()).open_orders?.some((row) => row.order_id === placed.order_id), {
      what: 'the placed order among the open orders',
    });
    const cancel = await crypto('cancel', { order_id: placed.order_id });
    assert.equal(cancel.ok, true, JSON.stringify(cancel));
    venue.next = 'drop';
    assert.equal((await crypto('submit', { review_id: cancel.review.id })).ok, true);
    await settledPhase('unknown');
    assert.equal((await crypto('reconcile')).ok, true);
    await settledPhase('resolved');
    const query = venue.calls.find((c) => c.path === '/private/get_order');
    assert.deepEqual(query.body, { subaccount_id: subaccount, order_id: placed.order_id });
    assert.equal(placed.order_status, 'cancelled');
    assert.equal(venue.exchange.filter((e) => e.path === '/private/cancel').length, 1, 'the cancel was sent once');
    assertCallsSound();
  });

  lostAnswerTests({
    venue,
    freshApp,
    reviewOrder,
    crypto,
    snapshot,
    journalPhase,
    app: () => app,
    launch,
    unidentified: 'SubmissionUncertainReconcileBeforeRetry',
    sound: assertCallsSound,
  });

  describe('by pointer', () => {
    let probe;
    let mainWindow;
    let ui;
    const command = commandThrough((request) => call(request));
    // Presses Confirm as a person would until it takes: a press before the card has shown the
    // review for a second is refused and the card asks for another look.
    const confirm = () =>
      waitFor(async () => {
        if ((await snapshot()).review.phase !== 'reviewed') return true;
        await ui.click('Confirm testnet request');
        return false;
      }, { what: 'the review confirmed' });

    test('a limit order reviewed and confirmed by pointer is accepted', async () => {
      await freshApp();
      mainWindow = await shown.windowOf(app.child.pid);
      ui = pointer({ call, shown, window: mainWindow, pid: app.child.pid });
      const window = await shown.geometry(mainWindow);
      probe = { x: window.x + Math.floor(window.width / 2), y: window.y + Math.floor(window.height / 2) };
      await command('PORT');
      for (const [field, value] of [['crypto.size', '0.2'], ['crypto.price', '2985.5'], ['crypto.fee', '5']]) {
        const set = await call({ method: 'set_field', field, value });
        assert.equal(set.ok, true, `${field}: ${JSON.stringify(set)}`);
      }
      await shown.saveSettledScreenshot('derive-ticket', probe);
      await ui.click('Review order\u2026');
      const reviewed = await settledPhase('reviewed');
      assert.equal(reviewed.review.action.limit_price, '2985.5');
      await shown.saveSettledScreenshot('derive-review', probe);
      await confirm();
      await settledPhase('accepted');
      assert.equal(venue.exchange.length, 1);
      assert.equal(venue.exchange[0].signer, session.address.toLowerCase());
      assert.deepEqual(venue.exchange[0].body.label, reviewed.review.cloid);

      const [placed] = [...venue.orders.values()];
      await waitFor(async () => (await snapshot()).open_orders?.some((row) => row.order_id === placed.order_id), {
        what: 'the placed order among the open orders',
      });
      // Each view is shot once it shows a control of its own.
      for (const [word, view, own] of [['POS', 'positions', 'Refresh account'], ['ORD', 'orders', 'Review cancel\u2026']]) {
        await command(word);
        await ui.visible(own);
        await shown.saveSettledScreenshot(`derive-${view}`, probe);
      }
      await ui.click('Review cancel\u2026');
      const cancel = await settledPhase('reviewed');
      assert.equal(cancel.review.operation, 'cancel');
      await confirm();
      await settledPhase('accepted');
      assert.equal(placed.order_status, 'cancelled');

      // A market order, priced from the streamed book, chosen and confirmed by pointer too.
      await command('PORT');
      await waitFor(async () => (await snapshot()).stream.book_fresh, { what: 'a fresh streamed book', timeoutMs: 30_000 });
      await ui.choose('Market', 0);
      await ui.click('Review order\u2026');
      const market = await settledPhase('reviewed');
      assert.equal(market.review.action.order_type, 'market');
      await confirm();
      await settledPhase('accepted');
      assert.equal(venue.exchange.length, 3);
      assert.equal(venue.exchange[2].body.order_type, 'market');
      assertCallsSound();
    });
  });
});

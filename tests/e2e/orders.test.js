// Orders on the Hyperliquid test network, end to end: the real application, driven by an agent
// over its socket and by the pointer, against a stand-in of the venue that checks every signature
// with ethers. Market, limit and trigger orders, cancels and leverage changes go through review to
// accepted; a bracket the agent prepares is confirmed by the user; an order whose answer is lost
// (as in the Derive tests, from one table) is sent once, stands as unknown, also after a restart,
// and is reconciled.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startStandin } from '../standin/standin.mjs';
import { venue } from '../standin/routes/venues.mjs';
import { appPaths, rpcReady } from './support/app.js';
import { commandThrough, exchange } from './support/agent_socket.js';
import { display } from './support/desktop.js';
import { pointer } from './support/pointer.js';
import { desktopEnv, isolatedHome, start, waitFor } from './support/programs.js';
import { bracketProposal, lostAnswerTests } from './support/trades.js';

// A secp256k1 secret written anywhere would be 64 hex digits in a row; nothing the application
// keeps in its files, prints or replies holds one (signatures leave only in venue requests).
const secretLike = /[0-9a-fA-F]{64}/;
// The Hyperliquid test network's scope in the trading state (venue 0 × 2 + network 0).
const testScope = 0;

async function filesUnder(root) {
  const found = [];
  for (const entry of await readdir(root, { withFileTypes: true, recursive: true })) {
    if (entry.isFile()) found.push(path.join(entry.parentPath ?? entry.path, entry.name));
  }
  return found;
}

describe('orders', { timeout: 120_000 }, () => {
  let standin;
  let home;
  let app;
  let socket;

  const call = async (request) => JSON.parse(await exchange(socket, `${JSON.stringify(request)}\n`));
  const crypto = (operation, args = {}) =>
    call({ method: 'crypto', operation, expected_venue: 'hyperliquid', expected_network: 'testnet', ...args });
  const snapshot = () => call({ method: 'crypto', operation: 'state' });

  const launch = async ({ markets = true, keyring = true } = {}) => {
    const desktop = desktopEnv();
    // A session bus that cannot be reached: no Secret Service answers.
    if (!keyring) desktop.DBUS_SESSION_BUS_ADDRESS = 'unix:path=/nonexistent/qiv-no-bus';
    app = start('qiv', {
      env: {
        ...home.env,
        ...desktop,
        https_proxy: `http://127.0.0.1:${standin.proxyPort}`,
        SSL_CERT_FILE: standin.caFile,
      },
    });
    [, socket] = await app.stderrLine(rpcReady);
    // With an order in doubt the markets are not loaded; reconciling needs none.
    if (markets) await waitFor(async () => (await snapshot()).markets_total > 0, { what: 'the venue markets' });
  };

  const selectFresh = async () => {
    const selected = await crypto('select', { market: 'BTC' });
    assert.equal(selected.ok, true, JSON.stringify(selected));
    await waitFor(async () => (await snapshot()).stream.book_fresh, { what: 'a fresh book' });
  };

  // A limit buy reviewed while the book the selection asked for is fresh.
  const limitBuy = { side: 'buy', kind: 'limit', tif: 'gtc', size: '0.001', price: '100000' };
  const reviewOrder = async (ticket = limitBuy) => {
    await selectFresh();
    const reviewed = await crypto('review', ticket);
    assert.equal(reviewed.ok, true, JSON.stringify(reviewed));
    assert.equal(reviewed.review.phase, 'reviewed');
    return reviewed.review;
  };

  // The state once the review `id` has reached `phase`.
  const reached = (id, phase) =>
    waitFor(async () => {
      const state = await snapshot();
      return state.review.id === id && state.review.phase === phase && state;
    }, { what: `review ${id} ${phase}` });

  // Sends review `review` and checks what the venue took: one more request, signed by the scope's
  // key, carrying the reviewed action.
  const submitAccepted = async (review) => {
    const sent = venue.exchange.length;
    const submitted = await crypto('submit', { review_id: review.id });
    assert.equal(submitted.ok, true, JSON.stringify(submitted));
    const settled = await reached(review.id, 'accepted');
    assert.equal(venue.exchange.length, sent + 1, 'sent once');
    const last = venue.exchange.at(-1);
    assert.equal(last.signer, settled.owner, 'ethers recovers the scope key');
    assert.deepEqual(JSON.parse(last.body).action, review.action, 'the reviewed action is what was sent');
    return settled;
  };

  // The venue's order id of the order taken under client order id `cloid`, once the account lists it.
  const listed = async (cloid) => {
    const { oid } = venue.orders.get(cloid);
    await waitFor(async () => (await snapshot()).open_orders?.some((row) => row.oid === oid), {
      what: 'the order among the open orders',
    });
    return oid;
  };

  // A new home whose test scope is owned by a local test wallet: an order that stays unknown
  // locks its scope, so each case starts from its own.
  const freshApp = async () => {
    await app?.stop();
    home = await isolatedHome();
    await launch();
    const wallet = await crypto('create_test_wallet');
    assert.equal(wallet.ok, true, `${JSON.stringify(wallet)}: ${(await snapshot()).message}`);
    assert.equal(wallet.local_test_wallet, true);
  };

  before(async () => {
    // The venue stream keeps the book fresh; without it each failed connection would drop it.
    standin = await startStandin({ routeSets: ['venue_stream', 'venues'] });
  });

  after(async () => {
    await app?.stop();
    await standin?.close();
  });

  test('an order signed by the scope key goes through review to accepted', async () => {
    await freshApp();
    venue.reset();
    const review = await reviewOrder();
    const submitted = await crypto('submit', { review_id: review.id });
    assert.equal(submitted.ok, true, JSON.stringify(submitted));
    const settled = await waitFor(async () => {
      const state = await snapshot();
      return state.review.phase === 'accepted' && state;
    }, { what: 'the venue acknowledgement' });
    assert.equal(venue.exchange.length, 1);
    assert.equal(venue.exchange[0].signer, settled.owner, 'ethers recovers the test wallet');
    assert.deepEqual(JSON.parse(venue.exchange[0].body).action, review.action, 'the reviewed action is what was sent');

    assert.doesNotMatch(JSON.stringify(settled), secretLike, 'no key in a reply');
    assert.doesNotMatch(app.stderr(), secretLike, 'no key in the log');
    const files = await filesUnder(home.root);
    assert.ok(files.some((file) => file.endsWith('.json')), 'the state files were written');
    for (const file of files) {
      const text = (await readFile(file)).toString('latin1');
      assert.doesNotMatch(text, secretLike, `no key in ${path.relative(home.root, file)}`);
    }
  });

  // What the venue takes, by order kind: a market order fills at once, the rest wait on the book.
  const kinds = [
    { ticket: { side: 'buy', kind: 'market', size: '0.001', slippage_bps: '50' }, taken: 'filled' },
    { ticket: { side: 'sell', kind: 'limit', tif: 'gtc', size: '0.001', price: '101000' }, taken: 'open' },
    { ticket: { side: 'sell', kind: 'stop_loss', size: '0.001', price: '94000', trigger: '95000' }, taken: 'open' },
    { ticket: { side: 'sell', kind: 'take_profit', size: '0.001', price: '104000', trigger: '105000' }, taken: 'open' },
  ];

  test('market, limit and trigger orders from the agent go through review to accepted', async () => {
    await freshApp();
    venue.reset();
    for (const { ticket, taken } of kinds) {
      const review = await reviewOrder(ticket);
      await submitAccepted(review);
      assert.equal(venue.orders.get(review.cloid).status, taken, ticket.kind);
    }
  });

  test('a cancel and a leverage change from the agent go through review to accepted', async () => {
    await freshApp();
    venue.reset();
    const order = await reviewOrder();
    await submitAccepted(order);
    const oid = await listed(order.cloid);
    const cancel = await crypto('cancel', { order_id: String(oid) });
    assert.equal(cancel.ok, true, JSON.stringify(cancel));
    assert.equal(cancel.review.operation, 'cancel');
    await submitAccepted(cancel.review);
    assert.equal(venue.orders.get(order.cloid).status, 'canceled');

    const leverage = await crypto('leverage', { leverage: '7', cross: 'false' });
    assert.equal(leverage.ok, true, JSON.stringify(leverage));
    assert.equal(leverage.review.operation, 'leverage');
    await submitAccepted(leverage.review);
    assert.deepEqual(venue.leverage, { type: 'isolated', value: 7 });
  });

  test('without a Secret Service the rest works and trading says what is missing', async () => {
    await app?.stop();
    home = await isolatedHome();
    await launch({ keyring: false });
    const refused = await crypto('create_test_wallet');
    assert.equal(refused.error, 'KeychainUnavailable');
    const { message } = await snapshot();
    assert.ok(message.length > 0 && message !== 'KeychainUnavailable', `the status says why: ${message}`);
    assert.equal((await crypto('select', { market: 'BTC' })).ok, true, 'market data still loads');
  });

  lostAnswerTests({
    venue,
    freshApp: async () => {
      await freshApp();
      venue.reset();
    },
    reviewOrder,
    crypto,
    snapshot,
    journalPhase: () => JSON.parse(readFileSync(path.join(appPaths(home).dataDirectory, 'crypto-v1.json'), 'utf8')).scopes[testScope].intent.phase,
    app: () => app,
    // With an order in doubt the markets are not loaded; reconciling needs none.
    launch: () => launch({ markets: false }),
    unidentified: 'Order not found yet \u00b7 submission remains uncertain',
  });

  describe('by pointer', () => {
    const shown = display();
    let ui;
    const command = commandThrough((request) => call(request));
    const setFields = async (fields) => {
      for (const [field, value] of fields) {
        const set = await call({ method: 'set_field', field, value });
        assert.equal(set.ok, true, `${field}: ${JSON.stringify(set)}`);
      }
    };
    // The new review once `click` has asked for it, in the phase reviewed.
    const reviewedBy = async (click) => {
      const before = (await snapshot()).review.id;
      await click();
      let now;
      const state = await waitFor(async () => {
        now = await snapshot();
        return now.review.id !== before && now.review.phase === 'reviewed' && now;
      }, { what: () => `a new review: ${now?.message}` });
      return state.review;
    };
    const confirmLabel = (review) => (review.leg_states.length > 1 ? 'Confirm testnet setup' : 'Confirm testnet request');
    // Presses Confirm as a person would until it takes: a press before the card has shown the
    // review for a second is refused and the card asks for another look.
    const confirmOnceSettled = (review) =>
      waitFor(async () => {
        if ((await snapshot()).review.phase !== 'reviewed') return true;
        await ui.click(confirmLabel(review));
        return false;
      }, { what: `review ${review.id} confirmed` });
    const confirmAccepted = async (review) => {
      const sent = venue.exchange.length;
      await confirmOnceSettled(review);
      const settled = await reached(review.id, 'accepted');
      assert.equal(venue.exchange.length, sent + 1, 'sent once');
      assert.deepEqual(JSON.parse(venue.exchange.at(-1).body).action, review.action, 'the reviewed action is what was sent');
      return settled;
    };
    const screenshot = async (name) => {
      const window = await shown.geometry(await shown.windowOf(app.child.pid));
      await shown.saveSettledScreenshot(name, { x: window.x + Math.floor(window.width / 2), y: window.y + Math.floor(window.height / 2) });
    };
    const freshPointerApp = async () => {
      await freshApp();
      venue.reset();
      ui = pointer({ call, shown, window: await shown.windowOf(app.child.pid), pid: app.child.pid });
      await selectFresh();
      await command('PORT');
    };

    test('orders of each kind, a cancel and a leverage change confirmed by pointer are accepted', async () => {
      await freshPointerApp();
      // The ticket's two choices and their items, in order.
      const kindItems = ['market', 'limit', 'stop_loss', 'take_profit'];
      const sideItems = ['buy', 'sell'];
      for (const { ticket, taken } of kinds) {
        await ui.choose('Market', kindItems.indexOf(ticket.kind));
        await ui.choose('Buy / Long', sideItems.indexOf(ticket.side));
        const fields = [['crypto.size', ticket.size], ['crypto.price', ticket.price], ['crypto.trigger', ticket.trigger]];
        await setFields(fields.filter(([, value]) => value !== undefined));
        const review = await reviewedBy(() => ui.click('Review order\u2026'));
        const [order] = review.action.orders;
        assert.equal(order.b, ticket.side === 'buy', ticket.kind);
        assert.equal(Boolean(order.t.trigger), ['stop_loss', 'take_profit'].includes(ticket.kind), ticket.kind);
        if (ticket.kind === 'stop_loss') await screenshot('orders-review-stop');
        await confirmAccepted(review);
        assert.equal(venue.orders.get(review.cloid).status, taken, ticket.kind);
      }

      const [resting] = [...venue.orders.values()].filter((order) => order.status === 'open');
      await listed(resting.cloid);
      await command('ORD');
      await screenshot('orders-open-orders');
      const cancel = await reviewedBy(() => ui.click('Review cancel\u2026'));
      assert.equal(cancel.operation, 'cancel');
      await confirmAccepted(cancel);
      assert.equal([...venue.orders.values()].filter((order) => order.status === 'canceled').length, 1);

      await command('PORT');
      await ui.click('Leverage\u2026');
      await setFields([['crypto.leverage', '9']]);
      const leverage = await reviewedBy(() => ui.click('Review leverage change\u2026'));
      assert.equal(leverage.operation, 'leverage');
      await confirmAccepted(leverage);
      assert.equal(venue.leverage.value, 9);
    });

    test('a cancel row pressed with a token from before the order list changed does nothing', async () => {
      await freshPointerApp();
      const rest = async (price) => {
        const review = await reviewOrder({ side: 'sell', kind: 'limit', tif: 'gtc', size: '0.001', price });
        await submitAccepted(review);
        return listed(review.cloid);
      };
      await rest('101000');
      await command('ORD');
      const row = await ui.visible('Review cancel\u2026');
      await rest('102000');
      await command('ORD');
      const again = await ui.visible('Review cancel\u2026');
      assert.equal(again.action, row.action, 'the same row');
      const before = await snapshot();
      const pressed = await call({ method: 'action', action: row.action, expected_control_token: row.token });
      assert.equal(pressed.error, 'StaleControlToken');
      const after = await snapshot();
      assert.equal(after.review.id, before.review.id, 'no cancel was reviewed');
      assert.equal(after.review.phase, 'accepted');
    });

    test('a wheel over the ticket\'s side choice never changes it', async () => {
      await freshPointerApp();
      const side = await ui.visible('Buy / Long');
      const { panels } = await call({ method: 'state' });
      const area = await shown.clientArea(await shown.windowOf(app.child.pid));
      const menuBar = area.height - panels[0].h;
      const surface = panels[side.surface];
      await shown.xdotool('mousemove', Math.round(area.x + surface.x + side.x + side.width / 2),
        Math.round(area.y + menuBar + surface.y + side.y + side.height / 2));
      for (let step = 0; step < 3; ++step) await shown.xdotool('click', 5);
      // The wheel scrolled the trade column under the choice, and left the side as it was.
      await waitFor(async () => {
        const moved = (await call({ method: 'state' })).controls.find((control) => control.label === 'Buy / Long');
        return !moved || moved.token === '0' || moved.y !== side.y;
      }, { what: 'the trade column scrolled' });
      assert.equal((await snapshot()).draft.side, 'buy');
      for (let step = 0; step < 3; ++step) await shown.xdotool('click', 4);
      await ui.choose('Buy / Long', 1);
      await waitFor(async () => (await snapshot()).draft.side === 'sell', { what: 'a press and a pick choose sell' });
    });

    test('a review the agent replaces 200 ms before a press on Confirm is not sent', async () => {
      await freshPointerApp();
      const first = await reviewOrder();
      await ui.visible(confirmLabel(first));
      // The agent flips the order the person is looking at, just before their click lands.
      const replaced = await crypto('review', { ...limitBuy, side: 'sell', price: '101000' });
      assert.equal(replaced.ok, true, JSON.stringify(replaced));
      assert.notEqual(replaced.review.id, first.id);
      await new Promise((resolve) => setTimeout(resolve, 200));
      await ui.click(confirmLabel(replaced.review));
      await waitFor(async () => (await call({ method: 'state' })).status === 'ReviewChanged', { what: 'the refused press' });
      const after = await snapshot();
      assert.equal(after.review.id, replaced.review.id);
      assert.equal(after.review.phase, 'reviewed', 'nothing was signed or sent');
      assert.equal(venue.exchange.length, 0);
      await screenshot('orders-review-changed');

      // Looked at again, the new review is the person's to confirm.
      const settled = await confirmAccepted(replaced.review);
      assert.equal(settled.review.id, replaced.review.id);
      assert.equal(venue.exchange.length, 1);
    });

    test('a damaged journal started twice keeps trading off while markets load, until a person starts a new one', async () => {
      await app?.stop();
      home = await isolatedHome();
      const { dataDirectory } = appPaths(home);
      const journal = path.join(dataDirectory, 'crypto-v1.json');
      const damaged = '{"version":1,"scopes":[{"owner":';
      await mkdir(dataDirectory, { recursive: true, mode: 0o700 });
      await writeFile(journal, damaged, { mode: 0o600 });
      for (const run of ['first', 'second']) {
        await launch();
        assert.match((await snapshot()).message, /order journal could not be read \(UnexpectedEndOfInput\)/, run);
        for (const [operation, args] of [['create_test_wallet', {}], ['review', limitBuy], ['connect', {}]]) {
          const refused = await crypto(operation, args);
          assert.equal(refused.error, 'OrderJournalUnreadable', `${operation} on the ${run} run`);
        }
        if (run === 'first') assert.deepEqual(await app.stop(), { code: 0, signal: null });
        assert.equal(await readFile(journal, 'utf8'), damaged, `nothing replaced it on the ${run} run`);
      }

      ui = pointer({ call, shown, window: await shown.windowOf(app.child.pid), pid: app.child.pid });
      await command('WALLETS');
      const label = 'Keep it aside and start a new journal';
      const offered = await ui.visible(label);
      const byAgent = await call({ method: 'action', action: offered.action, expected_control_token: offered.token });
      assert.equal(byAgent.error, 'NewJournalRequiresUser');
      assert.equal(await readFile(journal, 'utf8'), damaged);

      const settings = await waitFor(async () => {
        const ids = await shown.xdotool('search', '--all', '--onlyvisible', '--pid', app.child.pid, '--name', 'Settings').catch(() => '');
        return ids.trim().split('\n').filter(Boolean)[0];
      }, { what: 'the settings window' });
      const window = await shown.geometry(settings);
      await shown.saveSettledScreenshot('orders-journal-held', { x: window.x + Math.floor(window.width / 2), y: window.y + Math.floor(window.height / 2) });
      const area = await shown.clientArea(settings);
      await shown.xdotool('windowactivate', '--sync', settings);
      await shown.xdotool('mousemove', Math.round(area.x + offered.x + offered.width / 2), Math.round(area.y + offered.y + offered.height / 2));
      await shown.xdotool('click', 1);
      // The strip says where the old journal went.
      const started = await waitFor(async () => {
        const state = await call({ method: 'state' });
        return state.status.startsWith('Started a new order journal') && state;
      }, { what: 'a new journal' });
      const kept = started.status.slice('Started a new order journal; the old one is kept as '.length);
      assert.equal(path.dirname(kept), dataDirectory);
      assert.equal(await readFile(kept, 'utf8'), damaged, 'the old journal is kept whole');
      assert.equal((await crypto('create_test_wallet')).ok, true, 'trading works on the new journal');
      assert.notEqual(await readFile(journal, 'utf8'), damaged);
    });

    test('a bracket staged by the agent is confirmed by pointer, leverage first', async () => {
      await freshPointerApp();
      const prepared = await call({ ...bracketProposal });
      assert.equal(prepared.ok, true, JSON.stringify(prepared));
      assert.notEqual(prepared.proposal, null);
      assert.equal(venue.exchange.length, 0, 'preparing signs and sends nothing');
      await screenshot('orders-proposal');

      const leverage = await reviewedBy(() => ui.click('Review leverage change\u2026'));
      assert.equal(leverage.operation, 'leverage');
      await confirmAccepted(leverage);
      assert.deepEqual(venue.leverage, { type: 'isolated', value: 5 });

      // The venue's leverage is read again before the setup may be reviewed.
      const setup = await reviewedBy(() => ui.click('Review complete setup\u2026'));
      assert.equal(setup.action.grouping, 'normalTpsl');
      assert.equal(setup.action.orders.length, 3);
      await screenshot('orders-review-setup');
      const settled = await confirmAccepted(setup);
      assert.deepEqual(settled.review.leg_states, ['accepted', 'accepted', 'accepted']);
      assert.equal(settled.message, 'Venue accepted every setup leg \u00b7 exits activate under parent-fill rules');
      assert.equal(settled.proposal, null, 'the accepted setup ends the proposal');
    });
  });
});

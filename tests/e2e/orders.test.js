// Orders on the Hyperliquid test network, end to end: the real application, driven by an agent
// over its socket, against a stand-in of the venue that checks every signature with ethers. An
// order goes through review to accepted; one whose answer is lost is sent once, stands as unknown,
// also after a restart, and is resolved by reconciling.
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startStandin } from '../standin/standin.mjs';
import { venue } from '../standin/routes/venues.mjs';
import { rpcReady } from './support/app.js';
import { exchange } from './support/agent_socket.js';
import { desktopEnv, isolatedHome, start, waitFor } from './support/programs.js';

// A secp256k1 secret written anywhere would be 64 hex digits in a row; nothing the application
// keeps in its files, prints or replies holds one (signatures leave only in venue requests).
const secretLike = /[0-9a-fA-F]{64}/;

async function filesUnder(root) {
  const found = [];
  for (const entry of await readdir(root, { withFileTypes: true, recursive: true })) {
    if (entry.isFile()) found.push(path.join(entry.parentPath ?? entry.path, entry.name));
  }
  return found;
}

describe('orders', { timeout: 60_000 }, () => {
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

  // A limit buy reviewed while the book the selection asked for is fresh.
  const reviewOrder = async () => {
    const selected = await crypto('select', { market: 'BTC' });
    assert.equal(selected.ok, true, JSON.stringify(selected));
    await waitFor(async () => (await snapshot()).stream.book_fresh, { what: 'a fresh book' });
    const reviewed = await crypto('review', { side: 'buy', kind: 'limit', tif: 'gtc', size: '0.001', price: '100000' });
    assert.equal(reviewed.ok, true, JSON.stringify(reviewed));
    assert.equal(reviewed.review.phase, 'reviewed');
    return reviewed.review;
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

  for (const failure of ['drop', 'status500', 'garbage']) {
    test(`an answer lost to ${failure} leaves the order sent once and unknown until reconciled`, async () => {
      await freshApp();
      venue.reset();
      venue.next = failure;
      const review = await reviewOrder();
      assert.equal((await crypto('submit', { review_id: review.id })).ok, true);
      await waitFor(async () => (await snapshot()).review.phase === 'unknown', { what: 'an unknown outcome' });
      assert.equal(venue.exchange.length, 1, 'sent at most once');
      const again = await crypto('submit', { review_id: review.id });
      assert.equal(again.error, 'ReconcilePendingOrderBeforeRetry');

      await app.stop();
      await launch({ markets: false });
      assert.equal((await snapshot()).review.phase, 'unknown', 'still unknown after a restart');
      assert.equal(venue.exchange.length, 1);

      const reconciled = await crypto('reconcile');
      assert.equal(reconciled.ok, true, JSON.stringify(reconciled));
      const known = venue.orders.has(review.cloid);
      await waitFor(async () => (await snapshot()).review.phase === (known ? 'resolved' : 'unknown'), {
        what: 'the reconciled phase',
      });
      assert.equal(venue.exchange.length, 1, 'reconciling never sends the order again');
    });
  }
});

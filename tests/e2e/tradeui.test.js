// Screenshots of the crypto panes for a person to look at, in the dark and the light theme, online
// against the venue stand-ins with a local test wallet: the order ticket, its stop-loss and
// leverage forms, a review, an agent's proposal, the account lists, the market lists, the
// volatility pane, the Derive ticket in a narrow pane beside a chart, and the settings window's
// Wallets and Market data sections. Driven through the agent socket; saved under
// $QIV_E2E_ARTIFACTS.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startStandin } from '../standin/standin.mjs';
import { venue } from '../standin/routes/venues.mjs';
import { startListening, writePreferences } from './support/app.js';
import { exchange } from './support/agent_socket.js';
import { artifactsDir, display } from './support/desktop.js';
import { standinEnv, withStreamsHeld } from './support/online.js';
import { bracketProposal } from './support/trades.js';
import { isolatedHome, waitFor } from './support/programs.js';

describe('crypto panes', { timeout: 300_000 }, () => {
  let standin;
  const shown = display();

  before(async () => {
    standin = await startStandin({ routeSets: ['venue_stream', 'venues', 'hyperliquid', 'derive'] });
  });
  after(async () => {
    await standin?.close();
  });

  for (const theme of ['dark', 'light']) {
    test(`every crypto view in the ${theme} theme`, async () => {
      const home = await isolatedHome();
      await writePreferences(home, { darkTheme: theme === 'dark' });
      const { app, socket } = await startListening(home, { env: { QIV_KESTO_OFFLINE: '0', ...standinEnv(standin) } });
      const call = async (request) => JSON.parse(await exchange(socket, `${JSON.stringify(request)}\n`));
      const ok = async (request) => {
        const reply = await call(request);
        assert.equal(reply.ok, true, `${JSON.stringify(request)}: ${JSON.stringify(reply)}`);
        return reply;
      };
      const crypto = (operation, args = {}) =>
        ok({ method: 'crypto', operation, expected_venue: 'hyperliquid', expected_network: 'testnet', ...args });
      const snapshot = () => call({ method: 'crypto', operation: 'state' });
      const command = (text) => ok({ method: 'command', command: text });
      // Presses a visible control by its label, as the pointer would.
      const press = async (label) => {
        const found = await waitFor(async () => (await call({ method: 'state' })).controls.find((c) => c.label === label), {
          what: `a visible control "${label}"`,
        });
        await ok({ method: 'action', action: found.action, expected_control_token: found.token });
      };
      const window = await shown.geometry(await shown.windowOf(app.child.pid));
      const probe = { x: window.x + Math.floor(window.width / 2), y: window.y + Math.floor(window.height / 2) };
      // The venue's and the public market frames are held while the screen settles: each streamed
      // candle marks the chart's live update for a moment.
      const shot = (name) => withStreamsHeld(() => shown.saveSettledScreenshot(`tradeui-${theme}-${name}`, probe));

      try {
        venue.reset();
        await waitFor(async () => (await snapshot()).markets_total > 0, { what: 'the venue markets', timeoutMs: 30_000 });
        await crypto('create_test_wallet');
        await crypto('select', { market: 'BTC' });
        // Held frames let the book go stale; a review waits for it to be fresh again.
        const freshBook = () => waitFor(async () => (await snapshot()).stream.book_fresh, { what: 'a fresh book', timeoutMs: 30_000 });
        await freshBook();

        await command('PORT');
        await ok({ method: 'set_field', field: 'crypto.size', value: '0.002' });
        await ok({ method: 'set_field', field: 'crypto.price', value: '99500' });
        await shot('ticket');
        await press('Stop loss');
        await shot('ticket-stop');
        await press('Limit');
        await press('Leverage\u2026');
        await shot('leverage');
        await press('Back to order');

        await freshBook();
        const { review } = await crypto('review', { side: 'buy', kind: 'limit', tif: 'gtc', size: '0.002', price: '99500' });
        await shot('review');
        await freshBook();
        await crypto('submit', { review_id: review.id });
        await waitFor(async () => (await snapshot()).open_orders?.length > 0, { what: 'an open order' });

        await ok({ ...bracketProposal });
        await shot('proposal');
        await press('Edit entry \u00b7 remove exits');

        for (const [word, name] of [['POS', 'positions'], ['ORD', 'orders'], ['ACT', 'activity']]) {
          await command(word);
          await shot(name);
        }
        await command('CRYPTO MARKETS');
        await shot('markets');
        await command('OPTIONS');
        await shot('options');
        await command('ETHUSD VOLMAP');
        await shot('volatility');
        await command('PORT');
        await command('ETHUSD GP');
        await shot('narrow');
        await command('WALLETS');
        await shot('settings-wallets');
        await press('Market data');
        await shot('settings-market-data');
      } finally {
        assert.deepEqual(await app.stop(), { code: 0, signal: null });
        await home.cleanup();
      }
    });
  }
});

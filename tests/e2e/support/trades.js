// What the order tests of both venues share: the trade an agent stages, and the table of the ways
// a submitted order's answer is lost, with the tests it makes.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { waitFor } from './programs.js';

// A trade the agent stages in the trading tests: a margin-sized BTC limit buy on the Hyperliquid
// test network with a stop loss and a take profit, so that confirming it sets leverage first.
export const bracketProposal = Object.freeze({
  method: 'prepare_trade',
  expected_network: 'testnet',
  expected_venue: 'hyperliquid',
  market: 'BTC',
  side: 'buy',
  kind: 'limit',
  price: '99000',
  amount: '100',
  amount_kind: 'margin',
  leverage: 5,
  margin_mode: 'isolated',
  rationale: 'Holding above the range high',
  evidence: 'BTC book and tape',
  stop_loss: '95000',
  take_profit: '105000',
  exit_slippage_bps: 50,
});

// The ways a submitted order's answer is lost, one table for the order tests of both venues:
// what the venue's stand-in does with the order (`next`), whether the venue holds the order all
// the same (`taken`), so that reconciling finds it, how long the program may take to give up on
// a venue that goes quiet (`timeoutMs`: the transport's idle limit of 15 s, and room), and whether
// the program is killed as the venue reads the order (`kill`).
export const lostAnswers = Object.freeze([
  { name: 'a dropped connection', next: 'drop', taken: true },
  { name: 'a 500', next: 'status500', taken: false },
  { name: 'garbage', next: 'garbage', taken: false },
  { name: 'a time-out', next: 'stall', taken: true, timeoutMs: 40_000 },
  { name: 'a kill mid-submission', next: 'stall', taken: true, kill: true },
]);

// One test per lost answer against one venue, each ending with the order sent once, unknown (also
// after a restart) and reconciled: resolved where the venue took it, still unknown where the venue
// cannot identify it. The venue's harness gives:
//   venue            its stand-in, with `next`, `onOrder` (run as each order arrives) and `exchange`
//   freshApp()       a new home and program whose test scope may trade, the stand-in reset
//   reviewOrder()    the review of a limit buy
//   crypto(), snapshot()   the agent's crypto operations and state on the venue's test scope
//   journalPhase()   the phase the scope's journal on disk holds
//   app()            the running program; launch() starts it again on the same home
//   unidentified     the status the program shows when reconciling finds no such order
//   sound()          what every call the venue saw must hold, when the venue's test checks more
export function lostAnswerTests(harness) {
  const { venue, crypto, snapshot } = harness;
  const settled = (wanted, timeoutMs = 20_000) =>
    waitFor(async () => {
      const state = await snapshot();
      return state.review.phase === wanted && state;
    }, { what: `the phase ${wanted}`, timeoutMs });
  for (const { name, next, taken, timeoutMs, kill } of lostAnswers) {
    test(`an order met by ${name} is sent once, unknown after a restart, and reconciled`, { timeout: 120_000 }, async () => {
      await harness.freshApp();
      const review = await harness.reviewOrder();
      const journaled = [];
      venue.next = next;
      venue.onOrder = () => {
        journaled.push(harness.journalPhase());
        if (kill) harness.app().child.kill('SIGKILL');
      };
      // Killed as the venue reads the order, the program may not live to answer the agent.
      const submitted = await crypto('submit', { review_id: review.id }).catch(() => null);
      if (!kill) assert.equal(submitted?.ok, true, JSON.stringify(submitted));
      await waitFor(() => journaled.length > 0, { what: 'the order at the venue' });
      assert.deepEqual(journaled, ['submitting'], 'the journal said submitting before the venue saw the order');

      if (kill) {
        await harness.app().exited;
      } else {
        await settled('unknown', timeoutMs);
        assert.equal((await crypto('submit', { review_id: review.id })).error, 'ReconcilePendingOrderBeforeRetry');
        await harness.app().stop();
      }
      venue.onOrder = null;
      assert.equal(venue.exchange.length, 1, 'sent once');

      await harness.launch();
      assert.equal((await snapshot()).review.phase, 'unknown', 'still unknown after a restart');
      const reconciled = await crypto('reconcile');
      assert.equal(reconciled.ok, true, JSON.stringify(reconciled));
      if (taken) {
        await settled('resolved');
      } else {
        await waitFor(async () => (await snapshot()).message === harness.unidentified, {
          what: `the status "${harness.unidentified}"`,
        });
        assert.equal((await snapshot()).review.phase, 'unknown', 'an order the venue never identifies stays unknown');
      }
      assert.equal(venue.exchange.length, 1, 'reconciling never sends the order again');
      harness.sound?.();
    });
  }
}

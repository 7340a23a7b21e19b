// The public stream of the real program under a short burst of the stand-in's load: 80 contracts
// subscribed and 40,000 messages at 5,000 a second. Every trade sent is recorded once and no
// message is refused. How fast it draws and answers meanwhile, and the minute-long run with the
// memory figure, are bench/market/stream_load.mjs.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { caughtUp, chartPane, perSecond, recordedTrades, startLoaded } from '../../bench/market/stream_load.mjs';
import { control } from '../standin/routes/hyperliquid.mjs';
import { saveHeldScreenshot } from './support/online.js';
import { waitFor } from './support/programs.js';

const messages = 40_000;

describe('public stream under load', { timeout: 240_000 }, () => {
  let session;

  before(async () => {
    session = await startLoaded();
  });
  after(async () => {
    if (session) assert.deepEqual(await session.stop(), { code: 0, signal: null });
  });

  test('80 contracts at 5,000 messages a second: every trade is recorded once', async () => {
    const chart = await chartPane(session);
    const before = control.sentLoad;
    control.load = { perSecond };
    try {
      await waitFor(() => control.sentLoad - before >= messages, { what: `${messages} messages sent`, timeoutMs: 60_000, intervalMs: 100 });
    } finally {
      control.load = null;
    }
    await caughtUp(session, chart);
    await saveHeldScreenshot(session.app, 'stream-load-radar');
    const trades = await recordedTrades(session, chart);
    assert.ok(trades.held > 0, 'trades were recorded');
    assert.deepEqual({ missing: trades.missing, extra: trades.extra, twice: trades.twice }, { missing: 0, extra: 0, twice: 0 }, JSON.stringify(trades));
    const { status } = await session.rpc({ method: 'state' });
    assert.equal(status, '', 'no message was refused');
  });
});

// The public stream of the real program under a short burst of the stand-in's load: 80 contracts
// subscribed and 5,000 messages a second for a few seconds. Every trade sent is recorded once,
// redraws stay coalesced and the agent still answers promptly. The minute-long run with the
// memory figure is bench/market/stream_load.mjs.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { measureLoad, startLoaded, verdicts } from '../../bench/market/stream_load.mjs';
import { saveScreenshot } from './support/desktop.js';

describe('public stream under load', { timeout: 240_000 }, () => {
  let session;

  before(async () => {
    session = await startLoaded();
  });
  after(async () => {
    if (session) assert.deepEqual(await session.stop(), { code: 0, signal: null });
  });

  test('80 contracts at 5,000 messages a second', async () => {
    const figures = await measureLoad(session, { seconds: 8 });
    await saveScreenshot('stream-load-radar');
    for (const [name, text, holds] of verdicts(figures, { agentAt: 'median' })) assert.ok(holds, `${name}: ${text}`);
    assert.ok(figures.trades.held > 0, 'trades were recorded');
    const { status } = await session.rpc({ method: 'state' });
    assert.equal(status, '', 'no message was refused');
  });
});

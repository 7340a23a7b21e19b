// What an agent reads of the screen through the real program: offline, the disclosure store opens at
// start-up for the sidebar whatever pane is shown, and an empty store says how to begin; against
// the stand-in, a book and a tape fed by the venue stream, the congress feed after a refresh, an
// options pane and a prepared trade each read as a screenshot of the same moment shows them.
// Screenshots of each step, in the dark and the light theme, go to $QIV_E2E_ARTIFACTS for a person
// to look at.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { setMode } from '../standin/routes/official.mjs';
import { reset } from '../standin/routes/hyperliquid.mjs';
import { venue } from '../standin/routes/venues.mjs';
import { commandThrough, exchange } from './support/agent_socket.js';
import { appPaths, congressSql, startListening } from './support/app.js';
import { display } from './support/desktop.js';
import { startOnline, withStreamsHeld } from './support/online.js';
import { isolatedHome, waitFor } from './support/programs.js';

const noSnapshot = 'No disclosure snapshot found. Import a real House/Senate database to begin.';
const shown = display();

// The window once two captures agree, for a screen with nothing streaming.
async function settledShot(app, name) {
  const frame = await shown.geometry(await shown.windowOf(app.child.pid));
  await shown.saveSettledScreenshot(name, { x: frame.x + Math.floor(frame.width / 2), y: frame.y + 1 });
}

describe('agent readings offline', { timeout: 120_000 }, () => {
  let home;
  let running;
  const rpc = async (request) => JSON.parse(await exchange(running.socket, `${JSON.stringify(request)}\n`));
  // The settled window in the dark theme, then in the light one.
  const themedShots = async (name) => {
    for (const theme of ['dark', 'light']) {
      assert.equal((await rpc({ method: 'command', command: `THEME ${theme.toUpperCase()}` })).ok, true);
      await settledShot(running.app, `${name}-${theme}`);
    }
  };
  const start = async () => {
    running = await startListening(home, { env: { TR_CONGRESS_REFRESH_MIN: '0' } });
  };
  const stop = async () => {
    const exit = await running?.app.stop();
    running = undefined;
    assert.deepEqual(exit, { code: 0, signal: null });
  };
  const fresh = async () => {
    await home?.cleanup();
    home = await isolatedHome();
  };

  after(async () => {
    await running?.app.stop();
    await home?.cleanup();
  });

  test('an empty store says how to begin', async () => {
    await fresh();
    await start();
    assert.equal((await rpc({ method: 'command', command: 'CONG' })).ok, true);
    const empty = await rpc({ method: 'congress' });
    assert.equal(empty.state.error_message, noSnapshot);
    assert.equal(empty.state.source, 'Congress disclosures');
    const s = await rpc({ method: 'state' });
    assert.equal(s.panel, 'congress');
    assert.equal(s.data_error, noSnapshot);
    await themedShots('agent-readings-empty-store');
    await stop();
  });

  test('a filled store reaches the sidebar and its badge with no disclosure pane shown', async () => {
    await fresh();
    await start();
    // The default workspace shows no disclosure pane: the sidebar's own poll opens the store.
    const { workspace } = await rpc({ method: 'workspace' });
    const disclosureKinds = ['congress', 'politicians', 'profile', 'alerts', 'ticker'];
    assert.equal(workspace.panes.some((p) => disclosureKinds.includes(p.kind)), false);
    const database = path.join(appPaths(home).dataDirectory, 'congress.sqlite3');
    await waitFor(() => existsSync(database), { what: 'the store opened at start-up' });
    await stop();

    congressSql(
      home,
      "INSERT INTO politicians(name,chamber,party) VALUES('Jane Doe','House','D');" +
        'INSERT INTO tracked(politician_id) VALUES(1);' +
        "INSERT INTO filings(id,chamber,politician_id,filed_date,url,kind,status,fetched_at) VALUES('house:1','House',1,'2024-02-01','https://disclosures-clerk.house.gov/x.pdf','electronic','parsed',0);" +
        "INSERT INTO alerts(politician_id,filing_id,created_at,message,seen) VALUES(1,'house:1',0,'Jane Doe filed a report',0);",
    );
    await start();
    // The tracked row is a control of the sidebar, as a person sees it there.
    const row = await waitFor(
      async () => (await rpc({ method: 'state' })).controls.find((c) => /Jane Doe/.test(c.label ?? '')),
      { what: 'the tracked politician in the sidebar' },
    );
    assert.equal(row.surface, 1);
    await themedShots('agent-readings-sidebar-tracked');
    await stop();
  });
});

describe('agent readings against the stand-in', { timeout: 300_000 }, () => {
  let online;
  let rpc;
  const command = commandThrough((request) => rpc(request));
  const state = () => rpc({ method: 'state' });
  const focused = async () => {
    const { workspace } = await rpc({ method: 'workspace' });
    return workspace.panes.find((p) => p.id === workspace.focused);
  };
  // The step's screen in the dark theme, then in the light one, each settled while the streams
  // hold their frames; the pane's data row, read at each, is the same in both.
  const themedShots = async (name) => {
    const row = ({ panel, source, loading, simulated, fetch_failed }) => ({ panel, source, loading, simulated, fetch_failed });
    const frame = await shown.geometry(await shown.windowOf(online.app.child.pid));
    const probe = { x: frame.x + Math.floor(frame.width / 2), y: frame.y + 1 };
    const readings = [];
    await withStreamsHeld(async () => {
      for (const theme of ['dark', 'light']) {
        await command(`THEME ${theme.toUpperCase()}`);
        await shown.saveSettledScreenshot(`${name}-${theme}`, probe);
        readings.push(row(await state()));
      }
    });
    assert.deepEqual(readings[1], readings[0]);
    return readings[0];
  };

  before(async () => {
    reset();
    venue.reset();
    setMode('normal');
    // The disclosure schedule is off: the congress step's own refresh is the only run, not a full
    // one the schedule began on its own a few seconds after start.
    online = await startOnline({
      routeSets: ['venue_stream', 'venues', 'hyperliquid', 'official'],
      env: { TR_CONGRESS_REFRESH_MIN: '0' },
    });
    ({ rpc } = online);
  });
  after(async () => {
    await online?.stop();
  });

  test('a book fed by the venue stream reads as ready and current, not loading', async () => {
    await command('BTCUSD BOOK');
    const read = await waitFor(
      async () => {
        const s = await state();
        return s.panel === 'book' && !s.loading && s.public_book?.bids?.length > 0 && s;
      },
      { what: 'the book drawn from the stream', timeoutMs: 30_000, intervalMs: 200 },
    );
    assert.equal(read.source, 'hyperliquid');
    assert.equal(read.fetch_failed, false);
    await themedShots('agent-readings-book');
  });

  test('a tape fed with trades reads as ready, not loading', async () => {
    await command('BTCUSD TAPE');
    const tape = (await focused()).id;
    await waitFor(
      async () => {
        const flow = await rpc({ method: 'order_flow', pane_id: tape });
        return flow.ok && flow.total > 0;
      },
      { what: 'recorded trades', timeoutMs: 30_000, intervalMs: 200 },
    );
    const s = await state();
    assert.equal(s.panel, 'tape');
    assert.equal(s.loading, false);
    assert.equal(s.source, 'hyperliquid');
    await themedShots('agent-readings-tape');
  });

  test('the congress feed after a refresh reads its source and the run', async () => {
    await command('CONG');
    await command('CONGRESS REFRESH house 1');
    const done = await waitFor(
      async () => {
        const reply = await rpc({ method: 'congress' });
        return reply.ingestion && !reply.ingestion.running && reply.state.stats.trades > 0 && reply;
      },
      { what: 'the refresh to store trades', timeoutMs: 120_000, intervalMs: 250 },
    );
    assert.equal(done.state.source, 'Congress disclosures');
    assert.equal(done.state.error_message, null);
    const s = await state();
    assert.equal(s.panel, 'congress');
    assert.equal(s.source, 'Congress disclosures');
    assert.equal(s.loading, false);
    assert.ok(done.state.trades.length > 0);
    await themedShots('agent-readings-congress');
  });

  test('an options pane names its venue', async () => {
    await command('LAYOUT NEW Options');
    await command('NEW OPTIONS');
    const s = await state();
    assert.equal(s.panel, 'options');
    assert.equal(s.source, 'hyperliquid');
    await themedShots('agent-readings-options');
  });

  test('a prepared trade is in front, in the Trade section', async () => {
    const crypto = (operation, args = {}) =>
      rpc({ method: 'crypto', operation, expected_venue: 'hyperliquid', expected_network: 'testnet', ...args });
    const snapshot = () => rpc({ method: 'crypto', operation: 'state' });
    await waitFor(async () => (await snapshot()).markets_total > 0, { what: 'the venue markets', timeoutMs: 30_000 });
    assert.equal((await crypto('select', { market: 'BTC' })).ok, true);
    // The pane was left on another section: the proposal must still come to the front.
    await command('LAYOUT NEW Trade');
    await command('PORT');
    await command('POSITIONS');
    const market = { selected_market: 'BTC' };
    const prepared = await rpc({
      method: 'prepare_trade',
      expected_network: 'testnet',
      expected_venue: 'hyperliquid',
      market: market.selected_market,
      side: 'buy',
      kind: 'limit',
      price: '99500',
      amount: '100',
      amount_kind: 'margin',
      leverage: 2,
      margin_mode: 'isolated',
      rationale: 'Breakout above the range',
      evidence: 'Volume doubled',
    });
    assert.equal(prepared.ok, true, prepared.error);
    const pane = await focused();
    assert.equal(pane.id, prepared.pane_id);
    assert.equal(pane.portfolio.view, 'summary', 'the Trade section, not Positions');
    assert.equal(pane.scroll, 0);
    assert.equal(pane.title, 'Prepared trade · user confirmation');
    const s = await state();
    assert.equal(s.panel, 'portfolio');
    assert.ok(s.crypto.proposal, 'the staged proposal is what the pane shows');
    await themedShots('agent-readings-prepared-trade');
  });
});

// The congress panes through the real program, filled by a House refresh from a stand-in of the
// official hosts: the feed and its filters, the directory, a profile and the alerts, and the
// toasts that new filings of a tracked politician raise, in both themes. Screenshots go to
// $QIV_E2E_ARTIFACTS for a person to look at.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { setMode } from '../standin/routes/official.mjs';
import { appPaths, congressSql } from './support/app.js';
import { artifactsDir, display } from './support/desktop.js';
import { startAgentOnline } from './support/online.js';
import { waitFor } from './support/programs.js';

const minutes = 60_000;

describe('congress panes', { timeout: 10 * minutes }, () => {
  let home;
  let standin;
  let running;

  const sql = (query) => congressSql(home, query);

  let stop;

  before(async () => {
    setMode('normal');
    ({ home, standin, running, stop } = await startAgentOnline({ routeSets: ['official'] }));
  });

  after(async () => {
    await stop?.();
  });

  const houseFilings = () => Number(sql("SELECT count(*) FROM filings WHERE status != 'error'"));

  async function houseRefresh(expected) {
    await running.tool('command', { command: 'CONGRESS REFRESH house' });
    await waitFor(async () => houseFilings() === expected && !(await running.tool('congress')).ingestion?.running, {
      what: `${expected} House filings`,
      timeoutMs: 4 * minutes,
      intervalMs: 500,
    });
  }

  async function shoot(name) {
    await display().saveSettledScreenshot(name, { x: 400, y: 300 });
  }

  const pressLabel = async (label) => {
    const control = await waitFor(async () => (await running.tool('state')).controls.find((c) => c.label === label), {
      what: `the control "${label}"`,
    });
    await running.tool('action', { action: control.action, expected_control_token: control.token });
  };

  test('feed, filters, directory, profile, alerts and toasts', async () => {
    const { tool } = running;
    await tool('command', { command: 'CONG' });
    await houseRefresh(56);

    // Every House filer is a member of the roster, so each is stored with a party.
    const withoutParty = "SELECT count(*) FROM politicians p WHERE chamber = 'House' AND party = '?' AND EXISTS (SELECT 1 FROM trades t WHERE t.politician_id = p.id)";
    assert.equal(Number(sql(withoutParty)), 0);

    const feed = await tool('congress');
    assert.equal(feed.scope, 'pane');
    assert.ok(feed.state.total_rows > 56);
    assert.ok(feed.trades.length > 0);

    // A tracked politician whose filings come back: alerts, toasts and markers.
    const politician = feed.trades[0].politician_id;
    const name = feed.trades[0].politician;
    sql(`INSERT OR IGNORE INTO tracked(politician_id) VALUES(${politician});`);
    sql(`DELETE FROM trades WHERE politician_id=${politician}; DELETE FROM filings WHERE politician_id=${politician};`);
    const left = houseFilings();
    await houseRefresh(56);
    assert.ok(left < 56);
    assert.ok(Number(sql('SELECT count(*) FROM alerts')) > 0);
    await shoot('congress-dark-toasts');

    for (const theme of ['dark', 'light']) {
      await tool('command', { command: `THEME ${theme.toUpperCase()}` });
      await tool('command', { command: 'CONG' });
      await shoot(`congress-${theme}-feed`);
      await pressLabel('DEM');
      await pressLabel('BUYS');
      const filtered = await tool('congress');
      assert.equal(filtered.state.filter.party, 'democrat');
      assert.ok(filtered.state.trades.length > 0);
      assert.ok(filtered.state.trades.every((t) => t.party === 'democrat' && t.tx_type === 'purchase'));
      await shoot(`congress-${theme}-filters`);
      await pressLabel('ALL');
      await tool('command', { command: 'TTD CONG' });
      const ticker = await tool('congress');
      assert.equal(ticker.state.filter.ticker, 'TTD');
      assert.ok(ticker.state.trades.length > 0 && ticker.state.trades.every((t) => t.ticker === 'TTD'));
      await shoot(`congress-${theme}-ticker`);
      await tool('command', { command: 'POL' });
      await shoot(`congress-${theme}-directory`);
      await tool('command', { command: `POL ${politician}` });
      const profile = await tool('congress');
      assert.equal(profile.state.view, 'profile');
      assert.equal(profile.state.profile_name, name);
      await shoot(`congress-${theme}-profile`);
      await tool('command', { command: 'ALRT' });
      const alerts = await tool('congress');
      assert.equal(alerts.state.view, 'alerts');
      assert.ok(alerts.state.alerts.length > 0);
      await shoot(`congress-${theme}-alerts`);
    }

    // Each view in a small window, for a person to look at.
    if (artifactsDir) {
      const shown = display();
      const window = await shown.windowOf(running.app.child.pid);
      const geometry = await shown.geometry(window);
      await shown.xdotool('windowsize', window, '760', '420');
      for (const [name, command] of [['feed', 'CONG'], ['directory', 'POL'], ['profile', `POL ${politician}`], ['alerts', 'ALRT']]) {
        await tool('command', { command });
        await shoot(`congress-small-${name}`);
      }
      await shown.xdotool('windowsize', window, String(geometry.width), String(geometry.height));
    }
  });
});

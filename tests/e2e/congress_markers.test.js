// Disclosed trades as markers on a stock's chart, through the real program: the House filings come
// from a stand-in of the official hosts and the daily prices from the venue's candle snapshots.
// The real pointer rests on a marker and the agent reads that marker back; the chart's menu hides
// the markers. Screenshots go to $QIV_E2E_ARTIFACTS for a person to look at.
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { candles } from '../standin/routes/candles.mjs';
import { setMode } from '../standin/routes/official.mjs';
import { appPaths, congressSql } from './support/app.js';
import { artifactsDir, display } from './support/desktop.js';
import { startAgentOnline } from './support/online.js';
import { waitFor } from './support/programs.js';

const minutes = 60_000;
const day = 86400;
const workspaceSurface = 3;
// The chart header above the plot, the time axis below it and the price axis right of it, points.
const plotInset = { left: 20, top: 66, right: 84, bottom: 40 };
// The fills of markers on the dark palette by party, as "r,g,b"; a republican's is the colour of
// a falling candle, so it is tried last.
const markerFills = new Map([
  ['64,156,255', 'democrat'],
  ['191,90,242', 'independent'],
  ['178,178,186', 'unknown'],
  ['255,135,135', 'republican'],
]);
const parties = [...markerFills.values()];
const sides = ['purchase', 'sale', 'sale_partial', 'exchange', 'other'];

const run = (command, args, { input, ...options }) => {
  const running = promisify(execFile)(command, args, options);
  running.child.stdin.end(input);
  return running;
};
const isoDate = (seconds) => new Date(seconds * 1000).toISOString().slice(0, 10);

describe('congress chart markers', { timeout: 10 * minutes }, () => {
  const shown = display();
  let home;
  let standin;
  let running;

  const sql = (query) => congressSql(home, query);

  let stop;

  before(async () => {
    setMode('normal');
    candles.mode = 'good';
    // Far enough back for the winter trades of the served reports as well as the summer ones.
    candles.count = 400;
    ({ home, standin, running, stop } = await startAgentOnline({ routeSets: ['official', 'candles'] }));
  });

  after(async () => {
    await stop?.();
  });

  const chart = async () => (await running.tool('state')).chart;

  // The focused chart's plot on the screen: the canvas sits under the menu bar, the workspace
  // surface in it, the chart's group in that, and the plot inside the group's content.
  async function plotOnScreen() {
    const { panels } = await running.tool('state');
    const { workspace, groups } = await running.tool('workspace');
    const group = groups.find((g) => g.panes.includes(workspace.focused));
    const area = await shown.clientArea(await shown.windowOf(running.app.child.pid));
    const menuBar = area.height - panels[0].h;
    const left = area.x + panels[workspaceSurface].x + group.content.x + plotInset.left;
    const top = area.y + menuBar + panels[workspaceSurface].y + group.content.y + plotInset.top;
    return {
      left: Math.round(left),
      top: Math.round(top),
      width: Math.round(group.content.w - plotInset.left - plotInset.right),
      height: Math.round(group.content.h - plotInset.top - plotInset.bottom),
    };
  }

  // Centres of the runs of marker fill in each row of the plot, as screen points.
  async function markerCandidates(plot) {
    const png = await shown.capture();
    const { stdout: rgb } = await run('convert', ['png:-', '-crop', `${plot.width}x${plot.height}+${plot.left}+${plot.top}`, '-depth', '8', 'rgb:-'], {
      encoding: 'buffer',
      maxBuffer: 64 << 20,
      input: png,
    });
    const found = [];
    for (let y = 0; y < plot.height; y += 2) {
      let run = null;
      for (let x = 0; x <= plot.width; ++x) {
        const i = (y * plot.width + x) * 3;
        const fill = x < plot.width ? `${rgb[i]},${rgb[i + 1]},${rgb[i + 2]}` : '';
        if (run && fill !== run.fill) {
          if (x - run.x >= 3) found.push({ at: [plot.left + Math.round((run.x + x - 1) / 2), plot.top + y], party: markerFills.get(run.fill) });
          run = null;
        }
        if (!run && markerFills.has(fill)) run = { x, fill };
      }
    }
    return found.sort((a, b) => parties.indexOf(a.party) - parties.indexOf(b.party));
  }

  async function shoot(name) {
    await display().saveSettledScreenshot(name, { x: 400, y: 300 });
  }

  // Right-clicks the plot and chooses "Congress Trade Markers": Reset View, Chart Type,
  // Indicators, Draw, Log Scale, Magnet, Volume, Order flow, Add to Watchlist, then it.
  async function toggleMarkers(at) {
    await shown.xdotool('mousemove', ...at);
    await shown.xdotool('click', 3);
    for (let i = 0; i < 10; ++i) await shown.xdotool('key', 'Down');
    await shown.xdotool('key', 'Return');
  }

  test('markers of the stored disclosures, one read back under the pointer, hidden by the menu', async () => {
    const { tool } = running;
    await tool('command', { command: 'CONGRESS REFRESH house' });
    await waitFor(
      async () => Number(sql("SELECT count(*) FROM filings WHERE status != 'error'")) === 56 && !(await tool('congress')).ingestion?.running,
      { what: '56 House filings', timeoutMs: 4 * minutes, intervalMs: 500 },
    );
    // Every filing follows its trades.
    assert.equal(Number(sql('SELECT count(*) FROM trades WHERE filed_date < tx_date')), 0);
    const stored = Number(sql("SELECT count(*) FROM trades WHERE ticker = 'MSFT'"));
    assert.ok(stored > 0);

    await tool('command', { command: 'THEME DARK' });
    await tool('command', { command: 'MSFT GP' });
    await tool('command', { command: 'RANGE 1Y' });
    let last;
    const shownChart = await waitFor(
      async () => {
        const { symbol, range, chart: c } = (last = await tool('state'));
        // A year of daily bars reaches back to the summer trades.
        return symbol === 'MSFT' && range === '1Y' && c.total >= 300 && c.congress_markers.count === stored && c;
      },
      { what: `the MSFT chart of a year with ${stored} markers`, timeoutMs: 2 * minutes },
    ).catch((e) => {
      const { symbol, range, interval, chart: c, status } = last ?? {};
      throw new Error(`${e.message}: ${JSON.stringify({ symbol, range, interval, chart: c, status })}`);
    });
    assert.equal(shownChart.congress_markers.visible, true);
    assert.equal(shownChart.congress_markers.hovered, null);

    // The wheel widens the view to every bar, so that each trade has its marker on screen; it
    // keeps the bar under the pointer in place, so the pointer rests at the latest bars.
    const plot = await plotOnScreen();
    await shown.xdotool('mousemove', plot.left + plot.width - 4, plot.top + Math.round(plot.height / 3));
    await waitFor(
      async () => {
        if ((await chart()).first <= 0) return true;
        await shown.xdotool('click', '--repeat', 3, 5);
        return false;
      },
      { what: 'the wheel to show every bar' },
    );
    await shown.xdotool('mousemove', plot.left - 10, plot.top - 40);
    await shoot('congress-markers');

    // The pointer on a marker: the agent reads the trade it stands for.
    const candidates = await waitFor(async () => {
      const found = await markerCandidates(plot);
      return found.length > 0 && found;
    }, { what: 'markers on the plot' });
    let hovered = null;
    for (const { at } of candidates.slice(0, 40)) {
      await shown.xdotool('mousemove', ...at);
      hovered = await waitFor(async () => (await chart()).congress_markers.hovered ?? false, {
        what: 'a hovered marker',
        timeoutMs: 3000,
      }).catch(() => null);
      if (hovered) break;
    }
    assert.ok(hovered, `a marker under the pointer at one of ${candidates.length} places`);
    assert.equal(hovered.ticker, 'MSFT');
    assert.ok(parties.includes(hovered.party));
    assert.ok(sides.includes(hovered.side));
    assert.equal(hovered.ts % day, day / 2, 'the trade day at noon');
    assert.equal(hovered.filed_ts % day, 0);
    assert.ok(hovered.filed_ts >= hovered.ts - day / 2, 'filed on or after the trade');
    assert.equal(hovered.chamber, 'House');
    const name = hovered.politician.replaceAll("'", "''");
    // The filings of the stored trades the marker stands for, and the link the marker carries:
    // its filing's web address.
    const filings = sql(
      `SELECT DISTINCT f.url FROM trades t JOIN politicians p ON p.id = t.politician_id JOIN filings f ON f.id = t.filing_id WHERE p.name = '${name}' AND t.ticker = 'MSFT' AND t.tx_date = '${isoDate(hovered.ts)}' AND t.filed_date = '${isoDate(hovered.filed_ts)}'`,
    );
    assert.ok(filings.length > 0, `a stored trade of ${hovered.politician} on ${isoDate(hovered.ts)}`);
    assert.match(hovered.url ?? '', /^https:\/\//);
    assert.ok(filings.split('\n').includes(hovered.url), `${hovered.url} among ${filings}`);
    await shoot('congress-markers-hover');

    // The chart's menu hides them, with the pointer still where the marker was; and shows them again.
    const at = await shown.xdotool('getmouselocation', '--shell').then((text) => {
      const values = Object.fromEntries(text.trim().split('\n').map((line) => line.split('=')));
      return [Number(values.X), Number(values.Y)];
    });
    await toggleMarkers(at);
    const hidden = await waitFor(
      async () => {
        const markers = (await chart()).congress_markers;
        return !markers.visible && markers.count === 0 && markers.hovered === null && markers;
      },
      { what: 'the markers hidden' },
    );
    assert.deepEqual(hidden, { visible: false, count: 0, hovered: null });
    await shoot('congress-markers-hidden');
    await toggleMarkers(at);
    await waitFor(async () => (await chart()).congress_markers.count === stored, { what: 'the markers shown again' });
  });
});

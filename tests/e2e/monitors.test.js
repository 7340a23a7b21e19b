// The news and yield-curve panes of the real program against stand-ins of their sources, reached
// through https_proxy exactly as the real hosts would be: every recorded source reply is read,
// a failed source keeps what the pane showed and says so, and screenshots of the panes in a
// normal and a small window are saved for a person to look at.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startStandin } from '../standin/standin.mjs';
import { modes, resetModes } from '../standin/routes/monitors.mjs';
import { commandThrough, exchange } from './support/agent_socket.js';
import { startListening } from './support/app.js';
import { artifactsDir, display } from './support/desktop.js';
import { isolatedHome, waitFor } from './support/programs.js';

describe('market monitors', { timeout: 180_000 }, () => {
  let standin;
  let home;
  let app;
  let socket;

  const rpc = async (request) => JSON.parse(await exchange(socket, `${JSON.stringify(request)}\n`));
  const command = commandThrough((request) => rpc(request));
  const panel = async (paneId) => {
    const reply = await rpc({ method: 'market_data', ...(paneId && { pane_id: paneId }) });
    assert.equal(reply.ok, true, JSON.stringify(reply));
    return reply;
  };
  const until = (paneId, check, what) =>
    waitFor(async () => {
      const reply = await panel(paneId);
      return check(reply.data) && reply;
    }, { what, timeoutMs: 20_000, intervalMs: 100 });
  const paneOfKind = async (kind) => (await rpc({ method: 'workspace' })).workspace.panes.find((p) => p.kind === kind).id;
  // Presses a pane's control with the token the state gives for it.
  const press = async (paneId, local) => {
    const action = 100000 + paneId * 16384 + local;
    const found = await waitFor(async () => (await rpc({ method: 'state' })).controls.find((c) => c.action === action), {
      what: `control ${action}`,
    });
    const reply = await rpc({ method: 'action', action, expected_control_token: found.token });
    assert.equal(reply.ok, true, JSON.stringify(reply));
  };
  const requestsTo = (host) => standin.records().requests.filter((r) => r.host === host);

  before(async () => {
    standin = await startStandin({ routeSets: ['monitors'] });
    home = await isolatedHome();
    const env = {
      QIV_KESTO_OFFLINE: '0',
      https_proxy: `http://127.0.0.1:${standin.proxyPort}`,
      no_proxy: '',
      SSL_CERT_FILE: standin.caFile,
    };
    ({ app, socket } = await startListening(home, { env }));
  });

  after(async () => {
    const exit = await app?.stop();
    await standin?.close();
    await home?.cleanup();
    if (app) assert.deepEqual(exit, { code: 0, signal: null }, `standard error:\n${app.stderr()}`);
  });

  let newsPane;
  let curvePane;

  test('a news pane shows the search reply of its security', async () => {
    await command('AAPL N');
    const reply = await until(undefined, (d) => d.headlines.length > 0, 'AAPL headlines');
    newsPane = reply.pane_id;
    assert.equal(reply.data.view, 'news');
    assert.equal(reply.data.symbol, 'AAPL');
    assert.equal(reply.data.source, 'Yahoo');
    assert.equal(reply.data.failed, false);
    for (const headline of reply.data.headlines) {
      assert.match(headline.link, /^https?:\/\//);
      assert.ok(headline.title.length > 0);
    }
    const times = reply.data.headlines.map((h) => h.ts);
    assert.deepEqual(times, [...times].sort((a, b) => b - a), 'newest first');
    const [search] = requestsTo('query2.finance.yahoo.com');
    assert.equal(search.path, '/v1/finance/search');
    assert.equal(search.query, '?q=AAPL&quotesCount=0&newsCount=25&listsCount=0');
    assert.equal(search.headers['user-agent'], 'Mozilla/5.0 qiv/1.0');
  });

  test('a crypto security reads the crypto feed, and top news the search', async () => {
    await command('BTCUSD N');
    const crypto = await until(undefined, (d) => d.symbol === 'BTCUSD' && d.headlines.length > 0, 'crypto headlines');
    assert.equal(crypto.data.source, 'CoinDesk');
    assert.ok(crypto.data.headlines.every((h) => h.publisher.startsWith('CoinDesk')));
    assert.equal(requestsTo('www.coindesk.com')[0].path, '/arc/outboundfeeds/rss/');
    await command('QQQ N');
    const qqq = await until(undefined, (d) => d.symbol === 'QQQ' && d.headlines.length > 0, 'QQQ headlines');
    assert.ok(qqq.data.headlines.some((h) => h.tickers.includes('SPY')), 'the related tickers are kept');
  });

  test('the yield curve replaces its sample with the Treasury file', async () => {
    await command('SPX GC');
    curvePane = await paneOfKind('curve');
    const reply = await until(curvePane, (d) => d.view === 'yield_curve' && !d.simulated, 'the Treasury curve');
    assert.equal(reply.data.source, 'US Treasury');
    const { current, month_ago: monthAgo } = reply.data.yield_curves;
    assert.equal(current.ts, Date.UTC(2023, 8, 1) / 1000);
    assert.equal(current.values[0], 5.51);
    assert.equal(current.values[8], 4.18);
    assert.equal(current.values[10], 4.29);
    assert.ok(monthAgo.ts <= current.ts - 30 * 86400);
    const paths = requestsTo('home.treasury.gov').map((r) => r.path + r.query);
    const year = new Date().getUTCFullYear();
    assert.ok(
      paths.includes(
        `/resource-center/data-chart-center/interest-rates/daily-treasury-rates.csv/${year}/all` +
          `?type=daily_treasury_yield_curve&field_tdr_date_value=${year}&_format=csv`,
      ),
      paths.join('\n'),
    );
  });

  test('a failed source keeps the headlines and says so', async () => {
    const before = await panel(newsPane);
    modes.news = 'status';
    try {
      await press(newsPane, 700);
      const failed = await until(newsPane, (d) => d.failed, 'the failure');
      assert.equal(failed.data.error_message, 'News source unavailable; retaining prior headlines.');
      assert.deepEqual(failed.data.headlines, before.data.headlines);
      modes.news = 'garbage';
      await press(newsPane, 700);
      const unreadable = await until(newsPane, (d) => d.error_message?.startsWith('Cannot read'), 'unreadable');
      assert.deepEqual(unreadable.data.headlines, before.data.headlines);
    } finally {
      resetModes();
    }
  });

  test('without the Treasury file the curve comes from the economic-data series', async () => {
    modes.treasury = 'status';
    try {
      await press(curvePane, 700);
      const reply = await until(curvePane, (d) => d.source === 'FRED' && !d.loading, 'the FRED curve');
      const { current } = reply.data.yield_curves;
      // Only the 1-month and 10-year series are recorded: a partial curve, said to be one.
      assert.equal(typeof current.values[0], 'number');
      assert.equal(typeof current.values[8], 'number');
      assert.equal(current.values[4], null);
      assert.equal(reply.data.failed, true);
      assert.equal(reply.data.error_message, 'Latest observation has a partial curve; missing tenors are left blank.');
      const series = requestsTo('fred.stlouisfed.org').map((r) => r.query);
      assert.ok(series.includes('?id=DGS10') && series.includes('?id=DGS30'), series.join(' '));
    } finally {
      resetModes();
    }
  });

  test('a timed-out news source and an unreachable curve keep what they showed and say so', async () => {
    const news = (await panel(newsPane)).data;
    const curve = (await panel(curvePane)).data;
    // The news pane's source answers nothing: the transfer gives up after 20 s of silence, before
    // the pane's own limit of 21 s, and so the source is unavailable. Both curve sources refuse.
    modes.news = 'stall';
    modes.crypto = 'stall';
    modes.treasury = 'status';
    modes.series = 'status';
    try {
      await press(newsPane, 700);
      await press(curvePane, 700);
      // Each pane keeps what it showed, under the message of its own failure.
      for (const [pane, before, kept, message] of [
        [curvePane, curve, 'yield_curves', 'US Treasury and FRED unavailable; previous yield curve retained.'],
        [newsPane, news, 'headlines', 'News source unavailable; retaining prior headlines.'],
      ]) {
        assert.ok(before[kept] && Object.keys(before[kept]).length > 0, `pane ${pane} showed ${kept} before`);
        let last;
        const reply = await waitFor(
          async () => {
            last = await panel(pane);
            return last.data.failed && !last.data.loading && last.data.updated_at === before.updated_at && last;
          },
          { what: () => `pane ${pane} failed, showing ${JSON.stringify(last?.data).slice(0, 300)}`, timeoutMs: 40_000, intervalMs: 250 },
        );
        assert.equal(reply.data.error_message, message);
        assert.deepEqual(reply.data[kept], before[kept]);
        assert.equal(reply.data.source, before.source);
      }
    } finally {
      resetModes();
    }
  });

  test('screenshots of the news, curve and live-markets panes, normal and small', async () => {
    const shown = display();
    const window = await shown.windowOf(app.child.pid);
    const geometry = await shown.geometry(window);
    const probe = { x: geometry.x + 20, y: geometry.y + Math.floor(geometry.height / 2) };
    // The program lays its window out anew, at the size the window manager allows it (no smaller
    // than its minimum), before a screenshot is taken of it.
    const mainWindow = async () => (await rpc({ method: 'state' })).native_ui.windows.find((w) => w.surface === 3);
    const resize = async (width, height) => {
      const before = await mainWindow();
      await shown.xdotool('windowsize', window, String(width), String(height));
      let main;
      let given;
      await waitFor(async () => {
        [main, given] = await Promise.all([mainWindow(), shown.geometry(window)]);
        return (main.width !== before.width || main.height !== before.height) && main.width === given.width && main.height === given.height;
      }, { what: () => `the window laid out at ${JSON.stringify(given)}: ${JSON.stringify(main)}` });
    };
    // Each screenshot shows the pane it is named for, in front in its group.
    const show = async (word, kind) => {
      await command(word);
      const { workspace, groups } = await rpc({ method: 'workspace' });
      const shownPanes = groups.map((group) => group.active);
      assert.ok(
        workspace.panes.some((p) => p.kind === kind && shownPanes.includes(p.id)),
        `${word} shows a ${kind} pane: ${JSON.stringify(groups)}`,
      );
    };
    await show('SPX GC', 'curve');
    await shown.saveSettledScreenshot('monitors-curve', probe);
    await show('AAPL N', 'news');
    await shown.saveSettledScreenshot('monitors-news', probe);
    await resize(760, 400);
    await show('AAPL N', 'news');
    await shown.saveSettledScreenshot('monitors-news-small', probe);
    await show('SPX GC', 'curve');
    await shown.saveSettledScreenshot('monitors-curve-small', probe);
    await resize(geometry.width, geometry.height);
    // Each live-markets kind beside the chart alone, then in a small window.
    await press(newsPane, 9002);
    await press(curvePane, 9002);
    for (const [word, kind] of [['MHEAT', 'heatmap'], ['RADAR', 'radar'], ['FUNDING', 'funding']]) {
      await show(word, kind);
      const pane = await paneOfKind(kind);
      await shown.saveSettledScreenshot(`monitors-${kind}`, probe);
      await resize(760, 400);
      await shown.saveSettledScreenshot(`monitors-${kind}-small`, probe);
      await resize(geometry.width, geometry.height);
      await press(pane, 9002);
    }
  });
});

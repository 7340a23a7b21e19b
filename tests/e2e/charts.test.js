// Charts in the real application, offline on sample data: the four chart types with studies, a
// comparison and the log scale, driven with a real pointer (wheel, drags, axis stretch,
// double-click, the drawing tools and the context menu), in both themes, docked and popped out,
// and what survives a restart. Screenshots go to $QIV_E2E_ARTIFACTS for a person to look at.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { exchange } from './support/agent_socket.js';
import { startListening, writePreferences } from './support/app.js';
import { artifactsDir, display } from './support/desktop.js';
import { menus } from './support/menus.js';
import { isolatedHome, waitFor } from './support/programs.js';

// One agent request on its own connection; the reply parsed.
async function rpc(socket, request) {
  const text = await exchange(socket, `${JSON.stringify(request)}\n`);
  return JSON.parse(text);
}

async function command(socket, text) {
  const reply = await rpc(socket, { method: 'command', command: text });
  assert.equal(reply.ok, true, `${text}: ${JSON.stringify(reply.error ?? reply.status)}`);
  return reply;
}

const state = (socket) => rpc(socket, { method: 'state' });

// The chart's studies in order, as the state lists them.
const studiesOf = (chart) => chart.studies.items.slice(0, chart.studies.len);

// The chart header above the plot and the time axis band below it, points.
const headerHeight = 66;
const bottomInset = 40;

// Where the focused chart's plot lies on the screen: the workspace surface's frame in the window,
// the group's content rectangle in it and the chart's plot inside that body.
async function plotOnScreen(shown, app, socket) {
  const window = await shown.geometry(await shown.windowOf(app.child.pid));
  const current = await state(socket);
  const surface = current.panels[3];
  const workspace = await rpc(socket, { method: 'workspace' });
  // The offline default workspace holds the one chart.
  const [group] = workspace.groups;
  const body = group.content;
  const left = window.x + surface.x + body.x + 20;
  const top = window.y + surface.y + body.y + headerHeight;
  return { left, top, width: Math.max(body.w - 104, 1), height: Math.max(body.h - headerHeight - bottomInset, 1), body, window, surface };
}

describe('charts offline', { timeout: 120_000 }, () => {
  let home;
  let app;
  let socket;
  const shown = display();
  const screenshot = async (name) => {
    const window = await shown.geometry(await shown.windowOf(app.child.pid));
    await shown.saveSettledScreenshot(`charts-${name}`, { x: window.x + 4, y: window.y + Math.floor(window.height / 2) });
  };
  const chart = async () => (await state(socket)).chart;

  before(async () => {
    home = await isolatedHome();
    await writePreferences(home, { darkTheme: true });
    ({ app, socket } = await startListening(home));
  });
  after(async () => {
    await app?.stop();
    await home?.cleanup();
  });

  test('BTCUSD GP shows a finished chart in all four types with studies', async () => {
    await command(socket, 'BTCUSD GP');
    const shown = studiesOf(await chart());
    for (const study of ['EMA 20', 'BB', 'RSI', 'MACD']) await command(socket, study);
    const current = await state(socket);
    assert.equal(current.symbol, 'BTCUSD');
    assert.ok(current.chart.total > 0, 'sample bars are loaded');
    assert.deepEqual(studiesOf(current.chart), [
      ...shown,
      { ema: { period: 20 } },
      { bollinger: { period: 20, deviations: 2 } },
      { rsi: { period: 14 } },
      { macd: { fast: 12, slow: 26, signal: 9 } },
    ]);
    for (const [word, type] of [['OHLC', 'ohlc'], ['LINE', 'line'], ['AREA', 'area'], ['CANDLES', 'candles']]) {
      await command(socket, word);
      assert.equal((await chart()).type, type);
      await screenshot(`type-${type}`);
    }
  });

  test('a comparison and the log scale are drawn and the bars method reads the chart', async () => {
    assert.equal((await chart()).comparison, null);
    await command(socket, 'CMP ETHUSD');
    await command(socket, 'LOG');
    const compared = await chart();
    assert.equal(compared.log, true);
    assert.equal(compared.comparison, 'ETHUSD');
    await screenshot('compare-log');
    const bars = await rpc(socket, { method: 'bars', limit: 5 });
    assert.equal(bars.ok, true);
    assert.equal(bars.symbol, 'BTCUSD');
    assert.equal(bars.source, 'sample');
    assert.equal(bars.paging, null);
    assert.equal(bars.bars.length, 5);
    await command(socket, 'CMP NONE');
    await command(socket, 'LOG');
    const plain = await chart();
    assert.deepEqual([plain.comparison, plain.log], [null, false]);
  });

  test('wheel, drag, axis stretch and double-click move the view', async () => {
    const plot = await plotOnScreen(shown, app, socket);
    const cx = Math.round(plot.left + plot.width / 2);
    const cy = Math.round(plot.top + plot.height / 3);
    await shown.xdotool('mousemove', cx, cy);
    await screenshot('crosshair');
    const before = await chart();
    await shown.xdotool('click', '--repeat', 3, 4);
    const zoomed = await waitFor(async () => {
      const now = await chart();
      return Math.abs(now.count - before.count) > 0.5 && now;
    }, { what: 'the wheel to zoom the chart' });
    assert.ok(zoomed.count < before.count, 'wheel up shows fewer bars');

    await shown.xdotool('mousedown', 1);
    for (let step = 1; step <= 6; ++step) await shown.xdotool('mousemove', cx + step * 30, cy);
    await shown.xdotool('mouseup', 1);
    const dragged = await waitFor(async () => {
      const now = await chart();
      return Math.abs(now.first - zoomed.first) > 1 && now;
    }, { what: 'the drag to pan the chart' });
    assert.ok(dragged.first < zoomed.first, 'dragging right shows older bars');

    // The time axis below the plot: dragging left widens the bars.
    const axisY = Math.round(plot.top + plot.height + 10);
    await shown.xdotool('mousemove', cx, axisY);
    await shown.xdotool('mousedown', 1);
    for (let step = 1; step <= 5; ++step) await shown.xdotool('mousemove', cx - step * 30, axisY);
    await shown.xdotool('mouseup', 1);
    const stretched = await waitFor(async () => {
      const now = await chart();
      return Math.abs(now.count - dragged.count) > 0.5 && now;
    }, { what: 'the time axis drag to zoom' });
    assert.ok(stretched.count < dragged.count);

    // The price axis right of the plot stretches the scale; a double-click there restores it.
    const priceX = Math.round(plot.left + plot.width + 40);
    await shown.xdotool('mousemove', priceX, cy);
    await shown.xdotool('mousedown', 1);
    for (let step = 1; step <= 5; ++step) await shown.xdotool('mousemove', priceX, cy + step * 20);
    await shown.xdotool('mouseup', 1);
    await screenshot('price-axis-stretched');

    await shown.xdotool('mousemove', cx, cy);
    await shown.xdotool('click', '--repeat', 2, '--delay', 80, 1);
    await waitFor(async () => Math.abs((await chart()).count - before.count) < 1 && true, {
      what: 'the double-click to reset the view',
    });
  });

  test('the four drawing tools place drawings with clicks', async () => {
    const plot = await plotOnScreen(shown, app, socket);
    const at = (fx, fy) => [Math.round(plot.left + plot.width * fx), Math.round(plot.top + plot.height * 0.6 * fy)];
    const click = async ([x, y]) => {
      await shown.xdotool('mousemove', x, y);
      await shown.xdotool('click', 1);
    };
    const placed = (await chart()).drawings;
    for (const [word, tool, clicks] of [
      ['TREND', 'trend', [at(0.2, 0.3), at(0.5, 0.6)]],
      ['HL', 'horizontal', [at(0.6, 0.5)]],
      ['VL', 'vertical', [at(0.7, 0.5)]],
      ['FIB', 'fib', [at(0.3, 0.2), at(0.8, 0.8)]],
    ]) {
      await command(socket, word);
      assert.equal((await chart()).tool, tool);
      for (const point of clicks) await click(point);
      const { drawings } = await waitFor(async () => {
        const now = await chart();
        return now.tool === 'none' && now.drawings.length > placed.length && now;
      }, { what: `${word} to be placed` });
      const drawing = drawings.at(-1);
      assert.equal(drawing.tool, tool);
      // A two-click tool spans its clicks: the first point lies left of and above the second.
      if (clicks.length === 2) assert.ok(drawing.a.ts < drawing.b.ts && drawing.a.price > drawing.b.price, JSON.stringify(drawing));
      else assert.deepEqual(drawing.a, drawing.b);
      placed.push(drawing);
    }
    assert.deepEqual((await chart()).drawings, placed);
    await screenshot('drawings');
  });

  test('the context menu opens on the plot and its choice reaches the chart', async () => {
    const plot = await plotOnScreen(shown, app, socket);
    await shown.xdotool('mousemove', Math.round(plot.left + plot.width / 2), Math.round(plot.top + plot.height / 4));
    await shown.xdotool('click', 3);
    await screenshot('context-menu');
    // Reset View, Chart Type, Indicators, Draw, then Log Scale.
    for (let i = 0; i < 5; ++i) await shown.xdotool('key', 'Down');
    await shown.xdotool('key', 'Return');
    await waitFor(async () => (await chart()).log === true, { what: 'Log Scale from the context menu' });
  });

  test('the light theme, and the chart popped out', async () => {
    await command(socket, 'THEME LIGHT');
    assert.equal((await state(socket)).theme, 'light');
    await screenshot('light');
    await command(socket, 'POP');
    const { workspace } = await waitFor(async () => {
      const now = await rpc(socket, { method: 'workspace' });
      return now.windows.length === 1 && now;
    }, { what: 'the chart in a window of its own' });
    const popped = workspace.panes.find((pane) => pane.id === workspace.focused);
    assert.deepEqual([popped.kind, popped.floating], ['chart', true]);
    assert.equal((await state(socket)).theme, 'light');
    await screenshot('popped-out-light');
    await command(socket, 'THEME DARK');
    assert.equal((await state(socket)).theme, 'dark');
    await screenshot('popped-out-dark');
    await command(socket, 'DOCK');
    const docked = await rpc(socket, { method: 'workspace' });
    assert.deepEqual([docked.windows.length, docked.workspace.panes.some((pane) => pane.floating)], [0, false]);
  });

  test('type, studies, comparison, log scale and drawings survive a restart', async () => {
    await command(socket, 'LINE');
    await command(socket, 'CMP ETHUSD');
    if (!(await chart()).log) await command(socket, 'LOG');
    const before = await chart();
    // Every one of them differs from what a new chart starts with.
    assert.deepEqual([before.type, before.comparison, before.log], ['line', 'ETHUSD', true]);
    assert.ok(studiesOf(before).length > 2 && before.drawings.length === 4, JSON.stringify(before));
    assert.deepEqual(await app.stop(), { code: 0, signal: null });
    ({ app, socket } = await startListening(home));
    const after = await waitFor(async () => {
      const current = await state(socket);
      return current.symbol === 'BTCUSD' && current.chart;
    }, { what: 'the BTCUSD chart after the restart' });
    assert.equal(after.type, 'line');
    assert.equal(after.log, true);
    assert.equal(after.comparison, 'ETHUSD');
    assert.deepEqual(studiesOf(after), studiesOf(before));
    assert.deepEqual(after.drawings, before.drawings);
    const bars = await rpc(socket, { method: 'bars', limit: 1 });
    assert.equal(bars.ok, true);
    await screenshot('after-restart');
  });

  test('four charts share the window with their headers', async () => {
    await command(socket, 'LAYOUT 4');
    // Once the new groups have faded in, each group's chart shows its own tab and header with the
    // chart types, inside its group.
    const inside = (control, { x, y, w, h }) =>
      control.x >= x && control.y >= y && control.x + control.width <= x + w && control.y + control.height <= y + h;
    let seen = '';
    await waitFor(async () => {
      const [{ groups, workspace }, { controls }] = await Promise.all([rpc(socket, { method: 'workspace' }), state(socket)]);
      const misplaced = groups.flatMap((group) => {
        const pane = workspace.panes.find((p) => p.id === group.panes[0]);
        return [`${pane.symbol} · Chart · 1D`, 'Candles', 'Line', 'Range']
          .filter((label) => {
            const control = controls.find((c) => c.pane_id === pane.id && c.label === label && c.token !== '0');
            return pane.kind !== 'chart' || !control || !inside(control, group.rect);
          })
          .map((label) => `${pane.symbol}: ${label}`);
      });
      seen = `${groups.length} groups; not shown inside their group: ${misplaced.join(', ')}`;
      return groups.length === 4 && misplaced.length === 0;
    }, { what: () => `four chart headers (${seen})` });
    await screenshot('layout-4');
  });
});

// Online against the stand-in venue: candles are requested, shown and cached; a restart shows the
// cached bars whatever the venue does then, and each kind of failure is named while the old bars
// stay. Offline, nothing is connected at all.
describe('charts online against the stand-in venue', { timeout: 180_000 }, () => {
  let home;
  let standin;
  let candles;
  let app;
  let socket;
  const shown = display();

  const start = async ({ trusted = true, offline = false } = {}) => {
    const env = {
      QIV_KESTO_OFFLINE: offline ? '1' : '0',
      https_proxy: `http://127.0.0.1:${standin.proxyPort}`,
      HTTPS_PROXY: `http://127.0.0.1:${standin.proxyPort}`,
      no_proxy: '',
      NO_PROXY: '',
      ...(trusted && { SSL_CERT_FILE: standin.caFile }),
    };
    ({ app, socket } = await startListening(home, { env }));
    await command(socket, 'BTCUSD GP');
  };
  const stop = async () => assert.deepEqual(await app.stop(), { code: 0, signal: null });
  const bars = () => rpc(socket, { method: 'bars', limit: 1 });
  const candleRequests = () =>
    standin.records().requests.filter((r) => r.path === '/info' && String(r.body).includes('candleSnapshot'));
  const screenshot = async (name) => {
    const window = await shown.geometry(await shown.windowOf(app.child.pid));
    await shown.saveSettledScreenshot(`charts-online-${name}`, { x: window.x + 4, y: window.y + Math.floor(window.height / 2) });
  };
  // After a restart the cached bars show while the new request fails as `failure` says.
  const restartFailing = async (mode, failure, options) => {
    await stop();
    candles.mode = mode;
    await start(options);
    const reply = await waitFor(async () => {
      const current = await bars();
      return current.failure === failure && current;
    }, { what: `the ${failure} failure with the venue answering ${mode}`, timeoutMs: 40_000 });
    assert.equal(reply.total, candles.count, 'the cached bars stay');
    assert.equal(reply.source, 'hyperliquid');
    const current = await state(socket);
    assert.equal(current.fetch_failed, true);
  };

  before(async () => {
    ({ startStandin: standin } = await import('../standin/standin.mjs'));
    ({ candles } = await import('../standin/routes/candles.mjs'));
    standin = await standin({ routeSets: ['candles'] });
    home = await isolatedHome();
    await writePreferences(home, { darkTheme: true });
  });
  after(async () => {
    await app?.stop();
    await standin?.close();
    await home?.cleanup();
  });

  test('venue candles are requested, shown and cached', async () => {
    candles.mode = 'good';
    await start();
    const reply = await waitFor(async () => {
      const current = await bars();
      return current.source === 'hyperliquid' && current.total === candles.count && current;
    }, { what: 'the venue candles in the chart', timeoutMs: 20_000 });
    assert.equal(reply.failure, null);
    assert.ok(candleRequests().some((r) => JSON.parse(r.body).req.coin === 'BTC'), 'BTC candles were asked for');
    await screenshot('venue');
  });

  test('Refresh Market Data from the Chart menu asks the venue again', async () => {
    const asked = candleRequests().length;
    const window = await shown.windowOf(app.child.pid);
    await menus({ shown, window, pid: app.child.pid, call: (request) => rpc(socket, request) }).choose('Chart', 'Refresh Market Data');
    await waitFor(() => candleRequests().length > asked, { what: 'the candles asked for again' });
    const last = JSON.parse(candleRequests().at(-1).body);
    assert.equal(last.req.coin, 'BTC');
  });

  test('after a restart with the venue down the cached bars are shown', async () => {
    await restartFailing('drop', 'network');
    await screenshot('venue-down');
  });

  test('an HTTP error and malformed candles are named and keep the old bars', async () => {
    await restartFailing('http', 'http');
    await restartFailing('malformed', 'parse');
  });

  test('a request the venue never answers times out', async () => {
    await restartFailing('stall', 'network');
  });

  test('an untrusted certificate fails the request and keeps the old bars', async () => {
    await restartFailing('good', 'network', { trusted: false });
  });

  test('offline mode opens no connection', async () => {
    await stop();
    standin.reset();
    await start({ offline: true });
    // The cached venue bars are shown, and nothing is asked for.
    const reply = await bars();
    assert.equal(reply.total, candles.count);
    assert.deepEqual(standin.records().connects, []);
    assert.deepEqual(standin.records().requests, []);
  });
});

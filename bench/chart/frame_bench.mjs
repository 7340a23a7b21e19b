// The chart's frame time against the peer program, in one run: the whole 1440 x 940 window with
// LAYOUT 4, each chart showing volume, SMA 20, EMA 20, BB 20 2, RSI 14 and MACD over venue candles
// served by the loopback stand-in. The figure is frame_timing.ui_ms of the agent state; the peer
// prints its median repaint. Every ratio is taken inside one program run: the views it compares
// are tabs of the same four groups, shown in turn, and the peer runs between their windows; each
// figure is the fastest of its windows, or of the peer's runs, over the rounds. Run under
// scripts/with-desktop after building:
//
//   scripts/with-desktop node bench/chart/frame_bench.mjs
//
// With QIV_BENCH_PERF=PREFIX it records a perf profile (DWARF call graphs, which the libraries'
// code without frame pointers needs) of the application during each view's first window.
// It prints each figure and the ratios, and exits 1 when a ratio does not hold:
//   160 bars visible a chart          at most 0.25 of the peer at 160
//   1000 bars visible a chart         at most 0.04 of the peer at 1000 with the view set by 5MIN
//                                     and RANGE 5D through the command bar; at most 0.15 with the
//                                     view set by the wheel, and by RANGE 1D over one-minute bars
//   160 visible of a 5000-bar series  at most 1.2 times the same view of a 500-bar series
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { exchange } from '../../tests/e2e/support/agent_socket.js';
import { startListening, writePreferences } from '../../tests/e2e/support/app.js';
import { isolatedHome, waitFor } from '../../tests/e2e/support/programs.js';
import { candles } from '../../tests/standin/routes/candles.mjs';
import { startStandin } from '../../tests/standin/standin.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const peer = path.join(process.env.QIV_BENCH_BIN ?? path.join(root, 'build/release/bench'), 'peer_frame');
const run = promisify(execFile);

// Frame timing runs this long before it is read, then collects in windows of windowMs, ms; a view
// shown again draws for switchSettleMs before its window begins, so that each window holds the
// steady frames of its view as the first one does. Other work on the machine moves a window by a
// third either way, and only ever adds time: short windows in many rounds, the fastest of each
// figure taken, weigh it least.
const settleMs = 2_000;
const switchSettleMs = 500;
const windowMs = 1_500;
const rounds = 7;

// The coins of the tabs of later views, four a view: their securities (the coin against the
// dollar) are not on the default watchlist, so LAYOUT 4 never shows them.
const tabCoins = ['SOL', 'XRP', 'BNB', 'DOGE', 'ADA', 'AVAX', 'LINK', 'LTC'];

async function rpc(socket, request) {
  return JSON.parse(await exchange(socket, `${JSON.stringify(request)}\n`));
}

async function command(socket, text) {
  const reply = await rpc(socket, { method: 'command', command: text });
  if (!reply.ok) throw new Error(`${text}: ${reply.error}`);
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Readies the chart of `pane` for a view: the studies and its `series` bars, then on it `zoomOut`
// wheel steps out, or the `range` preset's period of its bars after the `interval` command when
// one is given, or else FIT.
async function prepareChart(socket, pane, { series, zoomOut = 0, interval = null, range = null }) {
  await command(socket, `FOCUS ${pane}`);
  for (const text of ['CLEAR', 'SMA 20', 'EMA 20', 'BB 20 2', 'RSI 14', 'MACD']) await command(socket, text);
  await waitFor(async () => (await rpc(socket, { method: 'bars', pane_id: pane, limit: 1 })).total >= series, {
    what: `${series} bars in pane ${pane}`,
    timeoutMs: 30_000,
  });
  if (range) {
    // The interval and the range's own interval are other series, asked for at once and fitted on
    // arrival.
    if (interval) await command(socket, interval);
    await command(socket, `RANGE ${range}`);
    await waitFor(async () => (await rpc(socket, { method: 'state' })).chart.count >= series, {
      what: `RANGE ${range} showing ${series} bars in pane ${pane}`,
      timeoutMs: 30_000,
    });
    return;
  }
  // FIT shows the last 160 bars however the layout's range would fit them; given once the bars
  // are in, so that a late reply cannot fit the pane to another view.
  await command(socket, 'FIT');
  if (zoomOut === 0) return;
  // The wheel zooms the view the chart last drew: steps that reach it before the frame that takes
  // the bars and FIT's view are lost. They are given again until the chart shows every bar (a
  // step past that changes nothing). Each round aims at the pane as it is shown then: the groups
  // glide into place after LAYOUT 4, and a point taken from a frame of that glide can land, once
  // they settle, in the axis column beside an oscillator, where the wheel does nothing.
  await waitFor(async () => {
    const { content } = (await rpc(socket, { method: 'workspace' })).groups.find((group) => group.active === pane);
    for (let step = 0; step < zoomOut; ++step) {
      await rpc(socket, { method: 'pointer', kind: 'scroll', pane_id: pane, x: content.w / 2, y: content.h / 3, dy: -30 });
    }
    const { chart } = await rpc(socket, { method: 'state' });
    return Math.min(chart.count, chart.total) >= series;
  }, { what: `the wheel showing ${series} bars in pane ${pane}`, timeoutMs: 30_000, intervalMs: 250 });
}

// Brings the view's charts to the front of their groups, the last keeping the focus, and resolves
// with the bars each shows.
async function showView(socket, view) {
  const visible = [];
  for (const pane of view.panes) {
    await command(socket, `FOCUS ${pane}`);
    const { chart } = await rpc(socket, { method: 'state' });
    visible.push(Math.round(Math.min(chart.count, chart.total)));
  }
  return visible;
}

async function peerMs(bars) {
  const { stdout } = await run(peer, [String(bars)], { timeout: 120_000 });
  return Number(stdout.trim());
}

// One run of the program on a fresh home measuring its `views` in turn, each four charts of
// `view.series` bars readied as the view says (prepareChart): the first view is LAYOUT 4's own
// charts, each later one a tab on every group over a security served its series. With `peerBars`
// the peer's repaint of that many bars is measured after the views, while the program's frame
// clock is stopped, so that neither draws while the other is timed. In each round every view and
// the peer are measured once, so that the machine's load weighs on all of them alike. Resolves
// with each view by name, its fastest window's ui_ms and its visible bars, and the peer's fastest
// run.
async function measure(standin, views, { peerBars = null } = {}) {
  candles.mode = 'good';
  candles.count = views[0].series;
  candles.counts = {};
  const home = await isolatedHome();
  await writePreferences(home, { darkTheme: true });
  const { app, socket } = await startListening(home, {
    env: {
      QIV_KESTO_OFFLINE: '0',
      https_proxy: `http://127.0.0.1:${standin.proxyPort}`,
      no_proxy: '',
      SSL_CERT_FILE: standin.caFile,
    },
  });
  try {
    await command(socket, 'LAYOUT 4');
    const groups = (await rpc(socket, { method: 'workspace' })).groups.map((group) => group.active);
    if (groups.length !== 4) throw new Error(`LAYOUT 4 shows ${groups.length} groups`);
    const [first, ...later] = views;
    for (const pane of groups) await prepareChart(socket, pane, first);
    const shown = [{ ...first, panes: groups }];
    for (const [v, view] of later.entries()) {
      const panes = [];
      for (const [i, pane] of groups.entries()) {
        const coin = tabCoins[v * groups.length + i];
        candles.counts[coin] = view.series;
        await command(socket, `FOCUS ${pane}`);
        await command(socket, `NEW TAB CHART ${coin}USD`);
        const tab = (await rpc(socket, { method: 'workspace' })).groups[i].active;
        if (tab === pane) throw new Error(`no tab opened on pane ${pane}`);
        await prepareChart(socket, tab, view);
        panes.push(tab);
      }
      shown.push({ ...view, panes });
    }
    let clockRunning = true;
    await command(socket, 'TIMING');
    for (const view of shown) {
      await showView(socket, view);
      await sleep(settleMs);
      view.visible = await showView(socket, view);
      // A figure over another view than the one asked for would measure something else.
      const wanted = view.zoomOut > 0 || view.range ? view.series : null;
      if (wanted !== null && view.visible.some((bars) => bars < wanted)) {
        throw new Error(`${view.name}: the charts show ${view.visible.join(' ')} bars, not ${wanted}`);
      }
      view.windows = [];
    }
    const peerRuns = [];
    for (let i = 0; i < rounds; ++i) {
      for (const view of shown) {
        await showView(socket, view);
        if (!clockRunning) await command(socket, 'TIMING');
        clockRunning = true;
        await sleep(switchSettleMs);
        // Off and on again: the averages start from this frame.
        await command(socket, 'TIMING');
        await command(socket, 'TIMING');
        if (process.env.QIV_BENCH_PERF && i === 0) {
          // Where the time goes: a profile of the application while it draws, for `perf report`.
          const file = `${process.env.QIV_BENCH_PERF}-${view.name}.data`;
          await run('perf', ['record', '--call-graph', 'dwarf', '-o', file, '-p', String(app.child.pid), '--', 'sleep', String(windowMs / 1000)]);
        } else {
          await sleep(windowMs);
        }
        view.windows.push((await rpc(socket, { method: 'state' })).frame_timing.ui_ms);
      }
      if (peerBars !== null) {
        await command(socket, 'TIMING');
        clockRunning = false;
        peerRuns.push(await peerMs(peerBars));
      }
    }
    const figures = Object.fromEntries(shown.map((view) => [view.name, { ...view, uiMs: Math.min(...view.windows) }]));
    return { ...figures, peer: peerBars === null ? null : Math.min(...peerRuns) };
  } finally {
    await app.stop();
    await home.cleanup();
  }
}

const standin = await startStandin({ routeSets: ['candles'] });
try {
  if (!existsSync(peer)) throw new Error(`${peer} is not built (its plotting library is missing)`);
  const { small, long, peer: peer160 } = await measure(standin, [
    { name: 'small', series: 500 },
    { name: 'long', series: 5000 },
  ], { peerBars: 160 });
  // 1000 one-minute bars lie within a day, and 1000 five-minute bars within five.
  const { wheel: dense, 'range-1d': ranged, 'range-5d': fiveDays, peer: peer1000 } = await measure(standin, [
    { name: 'wheel', series: 1000, zoomOut: 4 },
    { name: 'range-1d', series: 1000, range: '1D' },
    { name: 'range-5d', series: 1000, interval: '5MIN', range: '5D' },
  ], { peerBars: 1000 });

  const rows = [
    ['160 visible of 500 bars', small, peer160],
    ['1000 visible of 1000 bars', dense, peer1000],
    ['1000 visible by RANGE 1D', ranged, peer1000],
    ['1000 visible by RANGE 5D', fiveDays, peer1000],
    ['160 visible of 5000 bars', long, null],
  ];
  for (const [name, figure, reference] of rows) {
    const against = reference === null ? '' : `  peer ${reference.toFixed(2)} ms`;
    console.log(`${name.padEnd(28)} ui_ms ${figure.uiMs.toFixed(2)}  visible ${figure.visible.join(' ')}${against}`);
  }
  const ratios = [
    ['160 visible / peer', small.uiMs / peer160, 0.25],
    ['5MIN RANGE 5D 1000 / peer', fiveDays.uiMs / peer1000, 0.04],
    ['wheel 1000 / peer', dense.uiMs / peer1000, 0.15],
    ['RANGE 1D 1000 / peer', ranged.uiMs / peer1000, 0.15],
    ['5000-bar / 500-bar series', long.uiMs / small.uiMs, 1.2],
  ];
  let held = true;
  for (const [name, value, bound] of ratios) {
    const ok = value <= bound;
    held &&= ok;
    console.log(`${name.padEnd(28)} ${value.toFixed(3)} (at most ${bound}) ${ok ? 'holds' : 'DOES NOT HOLD'}`);
  }
  process.exitCode = held ? 0 : 1;
} finally {
  await standin.close();
}

// The chart's frame time against the peer program, in one run: the whole 1440 x 940 window with
// LAYOUT 4, each chart showing volume, SMA 20, EMA 20, BB 20 2, RSI 14 and MACD over venue candles
// served by the loopback stand-in. The figure is frame_timing.ui_ms of the agent state; the peer
// prints its median repaint. Run under scripts/with-desktop after building:
//
//   scripts/with-desktop node bench/chart/frame_bench.mjs
//
// With QIV_BENCH_PERF=PREFIX it records a perf profile (DWARF call graphs, which the libraries'
// code without frame pointers needs) of the application during the first window.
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

// Frame timing runs this long before it is read, then collects in windows of windowMs, ms.
const settleMs = 2_000;
const windowMs = 2_500;
const samples = 5;

async function rpc(socket, request) {
  return JSON.parse(await exchange(socket, `${JSON.stringify(request)}\n`));
}

async function command(socket, text) {
  const reply = await rpc(socket, { method: 'command', command: text });
  if (!reply.ok) throw new Error(`${text}: ${reply.error}`);
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// One measurement: a fresh home, `series` bars a chart from the venue, then on each chart `zoomOut`
// wheel steps out, or the `range` preset's period of its bars, after the `interval` command when
// one is given. Resolves with ui_ms and the bars each chart shows.
async function measure(standin, name, { series, zoomOut = 0, interval = null, range = null }) {
  candles.mode = 'good';
  candles.count = series;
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
    const workspace = await rpc(socket, { method: 'workspace' });
    const panes = workspace.groups.map((group) => ({ id: group.active }));
    if (panes.length !== 4) throw new Error(`LAYOUT 4 shows ${panes.length} groups`);
    const visible = [];
    for (const pane of panes) {
      await command(socket, `FOCUS ${pane.id}`);
      for (const text of ['CLEAR', 'SMA 20', 'EMA 20', 'BB 20 2', 'RSI 14', 'MACD']) await command(socket, text);
      await waitFor(async () => (await rpc(socket, { method: 'bars', pane_id: pane.id, limit: 1 })).total >= series, {
        what: `${series} bars in pane ${pane.id}`,
        timeoutMs: 30_000,
      });
      if (range) {
        // The interval and the range's own interval are other series, asked for at once and
        // fitted on arrival.
        if (interval) await command(socket, interval);
        await command(socket, `RANGE ${range}`);
        await waitFor(async () => (await rpc(socket, { method: 'state' })).chart.count >= series, {
          what: `RANGE ${range} showing ${series} bars in pane ${pane.id}`,
          timeoutMs: 30_000,
        });
        continue;
      }
      // FIT shows the last 160 bars however the layout's range would fit them; given once the
      // bars are in, so that a late reply cannot fit the pane to another view.
      await command(socket, 'FIT');
      if (zoomOut === 0) continue;
      // The wheel zooms the view the chart last drew: steps that reach it before the frame that
      // takes the bars and FIT's view are lost. They are given again until the chart shows every
      // bar (a step past that changes nothing). Each round aims at the pane as it is shown then:
      // the groups glide into place after LAYOUT 4, and a point taken from a frame of that glide
      // can land, once they settle, in the axis column beside an oscillator, where the wheel does
      // nothing.
      await waitFor(async () => {
        const { content } = (await rpc(socket, { method: 'workspace' })).groups.find((group) => group.active === pane.id);
        for (let step = 0; step < zoomOut; ++step) {
          await rpc(socket, { method: 'pointer', kind: 'scroll', pane_id: pane.id, x: content.w / 2, y: content.h / 3, dy: -30 });
        }
        const { chart } = await rpc(socket, { method: 'state' });
        return Math.min(chart.count, chart.total) >= series;
      }, { what: `the wheel showing ${series} bars in pane ${pane.id}`, timeoutMs: 30_000, intervalMs: 250 });
    }
    await command(socket, 'TIMING');
    await sleep(settleMs);
    // What each chart shows once its view has settled; the last pane keeps the focus it had.
    for (const pane of panes) {
      await command(socket, `FOCUS ${pane.id}`);
      const { chart } = await rpc(socket, { method: 'state' });
      visible.push(Math.round(Math.min(chart.count, chart.total)));
    }
    // A figure over another view than the one asked for would measure something else.
    const wanted = zoomOut > 0 || range ? series : null;
    if (wanted !== null && visible.some((shown) => shown < wanted)) {
      throw new Error(`${name}: the charts show ${visible.join(' ')} bars, not ${wanted}`);
    }
    // The machine may be busy with other work: the median of a few windows is the figure.
    const windows = [];
    for (let i = 0; i < samples; ++i) {
      await command(socket, 'TIMING');
      await command(socket, 'TIMING');
      if (process.env.QIV_BENCH_PERF && i === 0) {
        // Where the time goes: a profile of the application while it draws, for `perf report`.
        const file = `${process.env.QIV_BENCH_PERF}-${name}.data`;
        await run('perf', ['record', '--call-graph', 'dwarf', '-o', file, '-p', String(app.child.pid), '--', 'sleep', String(windowMs / 1000)]);
      } else {
        await sleep(windowMs);
      }
      windows.push((await rpc(socket, { method: 'state' })).frame_timing.ui_ms);
    }
    windows.sort((a, b) => a - b);
    const timing = { ui_ms: windows[Math.floor(windows.length / 2)] };
    return { uiMs: timing.ui_ms, visible };
  } finally {
    await app.stop();
    await home.cleanup();
  }
}

async function peerMs(bars) {
  const { stdout } = await run(peer, [String(bars)], { timeout: 120_000 });
  return Number(stdout.trim());
}

const standin = await startStandin({ routeSets: ['candles'] });
try {
  if (!existsSync(peer)) throw new Error(`${peer} is not built (its plotting library is missing)`);
  const small = await measure(standin, 'small', { series: 500 });
  const dense = await measure(standin, 'wheel', { series: 1000, zoomOut: 4 });
  // 1000 one-minute bars lie within a day, and 1000 five-minute bars within five.
  const ranged = await measure(standin, 'range-1d', { series: 1000, range: '1D' });
  const fiveDays = await measure(standin, 'range-5d', { series: 1000, interval: '5MIN', range: '5D' });
  const long = await measure(standin, 'long', { series: 5000 });
  const peer160 = await peerMs(160);
  const peer1000 = await peerMs(1000);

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
  for (const [name, ratio, bound] of ratios) {
    const ok = ratio <= bound;
    held &&= ok;
    console.log(`${name.padEnd(28)} ${ratio.toFixed(3)} (at most ${bound}) ${ok ? 'holds' : 'DOES NOT HOLD'}`);
  }
  process.exitCode = held ? 0 : 1;
} finally {
  await standin.close();
}

// The public stream under load, against the real program: 80 venue contracts on the watchlist,
// followed by an activity radar pane, so that the stream subscribes the trades, book and context
// of each; then the loopback stand-in sends 5,000 messages a second (nine trades to one full book)
// over them. Run under scripts/with-desktop after building:
//
//   scripts/with-desktop node bench/market/stream_load.mjs
//
// First the stores are filled (a book-heavier mix at the same rate, until every trade and depth
// store holds its bound) and the program is let catch up, then the measured minute runs. It prints each figure and exits 1 when
// one does not hold:
//   trades        every trade sent is held, or counted as dropped by the store's bound, exactly
//                 once per contract, and no trade id is held twice
//   redraws       at most 70 frames in any second: the messages do not each draw a frame
//   agent         nine in ten `state` answers during the load within one 60 Hz frame, 16.7 ms;
//                 the median, the slowest answer and the program's own frame interval are printed
//   memory        resident memory grows by at most 8 MiB over the measured minute
// QIV_LOAD_SECONDS shortens the measured run; QIV_LOAD_FILL=0 skips the filling; QIV_BENCH_PERF=FILE
// records a profile of the program under load.
import { execFile } from 'node:child_process';
import { readFile, mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { exchange } from '../../tests/e2e/support/agent_socket.js';
import { appPaths, startListening, writePreferences } from '../../tests/e2e/support/app.js';
import { standinEnv } from '../../tests/e2e/support/online.js';
import { isolatedHome, waitFor } from '../../tests/e2e/support/programs.js';
import { control, reset } from '../../tests/standin/routes/hyperliquid.mjs';
import { startStandin } from '../../tests/standin/standin.mjs';

export const contracts = 80;
export const perSecond = 5000;
// Registry records after the built-in ones start at this index.
const firstStored = 116;
const tradeBound = 2048;
const depthBound = 1200;
const frameMs = 1000 / 60;
const samplesPerSecond = 4;

export const bounds = {
  framesPerSecond: 70,
  // An agent's `state` at the 90th percentile, in milliseconds: one 60 Hz frame.
  stateMs: frameMs,
  memoryGrowthMiB: 8,
};

const run = promisify(execFile);

const coinOf = (i) => `LD${String(i + 1).padStart(2, '0')}`;
const keyOf = (i) => `${coinOf(i)}USD`;

// The stored securities, one per contract, and a watchlist of all of them.
async function prepareHome(home) {
  const symbols = Array.from({ length: contracts }, (_, i) => ({
    key: keyOf(i),
    alias: `${coinOf(i)}-USD`,
    contract: coinOf(i),
    name: `Load ${coinOf(i)}`,
    short_name: coinOf(i),
    class: 'crypto',
    group: 'crypto',
    sample_level: 100,
  }));
  const { dataDirectory } = appPaths(home);
  await mkdir(dataDirectory, { recursive: true, mode: 0o700 });
  await writeFile(path.join(dataDirectory, 'registry.json'), JSON.stringify({ version: 1, symbols }), { mode: 0o600 });
  const watch = Array.from({ length: contracts }, (_, i) => firstStored + i);
  await writePreferences(home, {
    darkTheme: true,
    'user.workspace': JSON.stringify({ version: 1, selected: firstStored, watch }),
  });
}

async function residentKiB(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  return Number(status.match(/^VmRSS:\s+(\d+) kB$/m)[1]);
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The program online against the stand-in with the 80 contracts subscribed. Resolves with
// { app, rpc, command, stop }.
export async function startLoaded({ onProgress = () => {} } = {}) {
  reset();
  const standin = await startStandin({ routeSets: ['hyperliquid'] });
  const home = await isolatedHome();
  await prepareHome(home);
  const { app, socket } = await startListening(home, { env: { QIV_KESTO_OFFLINE: '0', ...standinEnv(standin) } });
  const rpc = async (request) => JSON.parse(await exchange(socket, `${JSON.stringify(request)}\n`));
  const command = async (text) => {
    const reply = await rpc({ method: 'command', command: text });
    if (!reply.ok) throw new Error(`${text}: ${reply.error}`);
  };
  const stop = async () => {
    control.load = null;
    const exit = await app.stop();
    await home.cleanup();
    await standin.close();
    return exit;
  };
  try {
    await command('RADAR');
    const main = () =>
      control.connections.filter((c) => !c.closed && c.subscriptions.some((s) => s.type === 'fastAssetCtxs')).at(-1);
    await waitFor(
      () => {
        const connection = main();
        const coins = new Set(connection?.subscriptions.filter((s) => s.type === 'trades').map((s) => s.coin));
        return coins.size === contracts;
      },
      { what: `trade subscriptions of ${contracts} contracts`, timeoutMs: 60_000, intervalMs: 200 },
    );
    onProgress(`${contracts} contracts subscribed`);
  } catch (error) {
    await stop();
    throw error;
  }
  return { app, rpc, command, stop };
}

// The recorded trades of contract i as the agent reads them through the chart pane: held trades
// and the store's counters; with `pages`, also how many trade ids are held twice, read page by
// page from one revision of the recording (started again when it changes meanwhile).
async function recordedOf(session, chart, i, { pages = false } = {}) {
  await session.command(keyOf(i));
  for (;;) {
    const first = await session.rpc({ method: 'order_flow', pane_id: chart, limit: 500 });
    if (!first.ok) throw new Error(`order_flow ${keyOf(i)}: ${first.error}`);
    const counts = {
      held: first.total,
      dropped: first.coverage.dropped_trades,
      late: first.coverage.late_trades,
      depth: first.depth_snapshots,
      twice: 0,
    };
    if (!pages) return counts;
    const ids = new Set(first.trades.map((t) => t.id));
    let count = first.trades.length;
    let stale = false;
    for (let offset = first.next_offset; offset !== null && !stale; ) {
      const page = await session.rpc({ method: 'order_flow', pane_id: chart, limit: 500, offset, expected_revision: first.revision });
      if (!page.ok && page.error === 'StaleOrderFlowRevision') stale = true;
      else if (!page.ok) throw new Error(`order_flow ${keyOf(i)} at ${offset}: ${page.error}`);
      else {
        for (const trade of page.trades) ids.add(trade.id);
        count += page.trades.length;
        offset = page.next_offset;
      }
    }
    if (!stale) return { ...counts, twice: count - ids.size };
  }
}

export async function chartPane(session) {
  const { workspace } = await session.rpc({ method: 'workspace' });
  const chart = workspace.panes.find((p) => p.kind === 'chart');
  if (!chart) throw new Error('no chart pane to read the recording through');
  return chart.id;
}

// Fills every store to its bound with a book-heavier mix at the same rate. Resolves with the
// seconds it took.
async function fill(session, chart, onProgress) {
  const started = Date.now();
  control.load = { perSecond, bookShare: 0.4 };
  try {
    await waitFor(
      async () => {
        const counts = await recordedOf(session, chart, contracts - 1);
        onProgress(`filling: ${counts.held} trades, ${counts.depth} books held of the last contract`);
        return counts.held >= tradeBound && counts.depth >= depthBound;
      },
      { what: 'full stores', timeoutMs: 240_000, intervalMs: 5_000 },
    );
  } finally {
    control.load = null;
  }
  const seconds = (Date.now() - started) / 1000;
  await caughtUp(session, chart);
  return seconds;
}

// Waits, with nothing more sent, until the program has recorded every trade sent (held, dropped
// by the bound or late) of the last contract, the last one the load sent to. Resolves with the
// milliseconds that took; the steady feed resumes afterwards.
export async function caughtUp(session, chart) {
  const since = Date.now();
  control.mode = 'silent';
  const sent = control.sentTrades.get(coinOf(contracts - 1)) ?? 0;
  await waitFor(
    async () => {
      const last = await recordedOf(session, chart, contracts - 1);
      return last.held + last.dropped + last.late >= sent;
    },
    { what: 'the last trades in flight', timeoutMs: 120_000, intervalMs: 100 },
  );
  control.mode = 'feed';
  return Date.now() - since;
}

// Every contract's trades as sent and as the program holds them, summed: { sent, held, dropped
// (by the store's bound), late, missing, extra, twice (ids held twice) }. Nothing more is sent
// while the recording is read.
export async function recordedTrades(session, chart) {
  control.mode = 'silent';
  const sentTrades = (i) => control.sentTrades.get(coinOf(i)) ?? 0;
  const trades = { sent: 0, held: 0, dropped: 0, late: 0, missing: 0, extra: 0, twice: 0 };
  try {
    for (let i = 0; i < contracts; ++i) {
      const counts = await recordedOf(session, chart, i, { pages: true });
      const sent = sentTrades(i);
      const counted = counts.held + counts.dropped + counts.late;
      trades.sent += sent;
      trades.held += counts.held;
      trades.dropped += counts.dropped;
      trades.late += counts.late;
      trades.missing += Math.max(sent - counted, 0);
      trades.extra += Math.max(counted - sent, 0);
      trades.twice += counts.twice;
    }
  } finally {
    control.mode = 'feed';
  }
  return trades;
}

// The measured run: `seconds` of load, sampling once a second. Resolves with the figures.
export async function measureLoad(session, { seconds, fillFirst = false, onProgress = () => {} }) {
  const chart = await chartPane(session);
  const figures = { seconds, contracts, perSecond };
  if (fillFirst) figures.fillSeconds = await fill(session, chart, onProgress);

  await session.command('TIMING');
  const pid = session.app.child.pid;
  const samples = [];
  const stateMs = [];
  const sentBefore = control.sentLoad;
  const started = Date.now();
  control.load = { perSecond };
  // Where the time goes: with QIV_BENCH_PERF=FILE, a profile of the program's first seconds of
  // load, for `perf report`.
  const profiling = process.env.QIV_BENCH_PERF &&
    run('perf', ['record', '-g', '-o', process.env.QIV_BENCH_PERF, '-p', String(pid), '--', 'sleep', '5']);
  try {
    // The agent asks four times a second; frames and memory are read over whole seconds.
    while (Date.now() - started < seconds * 1000) {
      const asked = performance.now();
      const state = await session.rpc({ method: 'state' });
      const answered = performance.now();
      stateMs.push(answered - asked);
      if (process.env.QIV_LOAD_TRACE) console.error(`state at ${Date.now() - started} ms took ${(answered - asked).toFixed(1)} ms`);
      const sample = { at: Date.now(), frames: state.frame_timing.samples, rssKiB: await residentKiB(pid) };
      const secondAgo = samples.at(-samplesPerSecond);
      if (secondAgo) sample.fps = ((sample.frames - secondAgo.frames) * 1000) / (sample.at - secondAgo.at);
      samples.push(sample);
      await sleep(Math.max(0, 1000 / samplesPerSecond - (performance.now() - asked)));
    }
  } finally {
    control.load = null;
  }
  await profiling;
  const loadEnded = Date.now();
  figures.sentMessages = control.sentLoad - sentBefore;
  figures.sentPerSecond = figures.sentMessages / ((loadEnded - started) / 1000);
  await session.command('TIMING');

  // Nothing more is sent while the recording is read; what was in flight is waited for.
  figures.catchUpMs = await caughtUp(session, chart);
  figures.trades = await recordedTrades(session, chart);

  const rates = samples.filter((s) => s.fps !== undefined).map((s) => s.fps);
  figures.maxFramesPerSecond = Math.max(...rates);
  figures.meanFramesPerSecond = rates.reduce((a, b) => a + b, 0) / rates.length;
  // The frame interval the program kept during the load, never taken below 60 Hz.
  figures.frameIntervalMs = Math.max(1000 / figures.meanFramesPerSecond, frameMs);
  stateMs.sort((a, b) => a - b);
  figures.stateMedianMs = stateMs[Math.floor(stateMs.length / 2)];
  figures.stateP90Ms = stateMs[Math.min(stateMs.length - 1, Math.floor(stateMs.length * 0.9))];
  figures.stateMaxMs = stateMs.at(-1);
  figures.rssMiB = samples.map((s) => s.rssKiB / 1024);
  figures.rssGrowthMiB = (samples.at(-1).rssKiB - samples[0].rssKiB) / 1024;
  return figures;
}

// Each figure against its bound: [name, value text, holds]. The agent's answers are judged at the
// 90th percentile, or with `agentAt: 'median'` at the median (for a run of a few seconds, where a
// single slow answer on a busy machine is already the 90th percentile).
export function verdicts(figures, { agentAt = 'p90' } = {}) {
  const agentMs = agentAt === 'median' ? figures.stateMedianMs : figures.stateP90Ms;
  const t = figures.trades;
  return [
    ['trades', `${t.sent} sent, ${t.held} held, ${t.dropped} dropped by the bound, ${t.late} late; ` +
      `${t.missing} missing, ${t.extra} extra, ${t.twice} held twice`, t.missing === 0 && t.extra === 0 && t.twice === 0],
    ['redraws', `${figures.maxFramesPerSecond.toFixed(1)} frames/s at most, ${figures.meanFramesPerSecond.toFixed(1)} mean (at most ${bounds.framesPerSecond})`,
      figures.maxFramesPerSecond <= bounds.framesPerSecond],
    ['agent', `state in ${figures.stateMedianMs.toFixed(1)} ms median, ${figures.stateP90Ms.toFixed(1)} ms at the 90th ` +
      `percentile, slowest ${figures.stateMaxMs.toFixed(1)} ms; judged at the ${agentAt === 'median' ? 'median' : '90th percentile'}: ` +
      `${agentMs.toFixed(1)} ms (bound ${bounds.stateMs.toFixed(1)}), ${(agentMs / figures.frameIntervalMs).toFixed(1)} ` +
      `frames of the program's ${figures.frameIntervalMs.toFixed(1)} ms`,
      agentMs <= bounds.stateMs],
  ];
}

async function main() {
  const seconds = Number(process.env.QIV_LOAD_SECONDS ?? 60);
  const fillFirst = process.env.QIV_LOAD_FILL !== '0';
  const progress = (text) => console.error(text);
  const session = await startLoaded({ onProgress: progress });
  let figures;
  try {
    figures = await measureLoad(session, { seconds, fillFirst, onProgress: progress });
  } finally {
    const exit = await session.stop();
    if (exit.code !== 0) console.error(`the program ended with ${JSON.stringify(exit)}`);
  }
  console.log(`${figures.contracts} contracts, ${figures.sentMessages} messages in ${figures.seconds} s ` +
    `(${figures.sentPerSecond.toFixed(0)}/s)${figures.fillSeconds ? `, after ${figures.fillSeconds.toFixed(0)} s of filling` : ''}; ` +
    `caught up ${figures.catchUpMs} ms after the load`);
  const rows = verdicts(figures);
  rows.push(['memory', `${figures.rssMiB[0].toFixed(1)} to ${figures.rssMiB.at(-1).toFixed(1)} MiB resident, ` +
    `${figures.rssGrowthMiB.toFixed(1)} MiB more (at most ${bounds.memoryGrowthMiB})`, figures.rssGrowthMiB <= bounds.memoryGrowthMiB]);
  let held = true;
  for (const [name, text, ok] of rows) {
    held &&= ok;
    console.log(`${name.padEnd(8)} ${text} ${ok ? 'holds' : 'DOES NOT HOLD'}`);
  }
  const every = Math.max(1, Math.round(figures.rssMiB.length / samplesPerSecond / 12));
  console.log(`resident MiB each ${every} s: ${figures.rssMiB.filter((_, i) => i % (every * samplesPerSecond) === 0).map((m) => m.toFixed(0)).join(' ')}`);
  process.exitCode = held ? 0 : 1;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await main();

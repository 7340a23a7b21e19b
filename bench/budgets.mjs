// Holds the model benchmarks to their budgets. Each benchmark program writes its runs with
// --benchmark_out (Google Benchmark's JSON); this reads those files and prints, for each budget,
// the figure against its reference of the same run and the bound:
//
//   node bench/budgets.mjs OUT_DIR
//
// where OUT_DIR holds <program>.json for each program below. The machine may be busy with other
// work, so the fastest repetition of each benchmark is its figure. It exits 1 when a budget does
// not hold or a figure is missing.
import { readFile } from 'node:fs/promises';
import path from 'node:path';

// A keystroke's budget: a tenth of a 60 Hz frame, in milliseconds.
const keyBudgetMs = 1000 / 60 / 10;

// [program, label, measured, reference or null, bound]. With a reference the figure is the ratio
// of the two times; without one it is the measured run's seconds_per_key counter, in milliseconds. A bound of null
// shows the figure without judging it.
const budgets = [
  ['trading_bench', 'book message to updated book, through the value tree', 'bytesToUpdatedBook', 'bareBoostParse', 1.5],
  ['trading_bench', 'book message to updated book, direct', 'bytesToUpdatedBookDirect', 'bareBoostParse', 3],
  ['sign_bench', 'order from ticket to signature', 'orderToSignature', 'bareSignature', 1.5],
  ['market_bench', 'book message to merged book', 'bookMessageToMergedBook', 'bareBoostParse', 3],
  ['command_bench', 'keystroke: command bar suggestions, ms', 'Suggestions', null, keyBudgetMs],
  ['command_bench', 'keystroke: palette rows, ms', 'PaletteRows', null, keyBudgetMs],
  ['congress_bench', 'feed window in 100,000 trades against one in 1,000', 'feedWindow/100000', 'feedWindow/1000', 1.5],
  ['congress_bench', 'profile frame against hashing the held history', 'profileFrame', 'profileHash', null],
  ['orderflow_paint_bench', 'order-flow chart against the plain chart, stores unchanged', 'orderFlowChart', 'plainChart', 3],
  ['orderflow_paint_bench', 'order-flow chart against the plain chart, a trade and a book each frame on both', 'orderFlowStreaming', 'plainStreaming', 3],
];

// The fastest repetition of each benchmark by name: { seconds, secondsPerKey }.
function fastest(document) {
  const found = new Map();
  for (const run of document.benchmarks) {
    if (run.run_type !== 'iteration') continue;
    const name = run.run_name ?? run.name;
    const seconds = run.real_time * { ns: 1e-9, us: 1e-6, ms: 1e-3, s: 1 }[run.time_unit];
    const held = found.get(name);
    if (!held || seconds < held.seconds) found.set(name, { seconds, secondsPerKey: run.seconds_per_key });
  }
  return found;
}

const folder = process.argv[2];
if (!folder) throw new Error('usage: node bench/budgets.mjs OUT_DIR');
const programs = new Map();
for (const program of new Set(budgets.map(([program]) => program))) {
  const text = await readFile(path.join(folder, `${program}.json`), 'utf8').catch(() => null);
  programs.set(program, text ? fastest(JSON.parse(text)) : new Map());
}

let failed = false;
for (const [program, label, measured, reference, bound] of budgets) {
  const runs = programs.get(program);
  const figure = reference
    ? runs.get(measured)?.seconds / runs.get(reference)?.seconds
    : runs.get(measured)?.secondsPerKey * 1000;
  if (!Number.isFinite(figure)) {
    failed = true;
    console.log(`FAIL ${program}: ${label}: not measured`);
    continue;
  }
  const holds = bound === null || figure <= bound;
  failed ||= !holds;
  const verdict = bound === null ? 'info' : holds ? 'ok  ' : 'FAIL';
  console.log(`${verdict} ${program}: ${label}: ${figure.toFixed(3)}${bound === null ? '' : ` (bound ${+bound.toFixed(2)})`}`);
}
process.exitCode = failed ? 1 : 0;

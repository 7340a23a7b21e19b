// The chart's study values held against an independent implementation of the same studies, over
// a deterministic daily series of a little more than a year. The chart's own program prints its
// values (tests/chart/study_values_dump.cpp); this library's RSI is rounded to two decimals.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const { SMA, EMA, RSI, MACD, BollingerBands, VWAP } = require('technicalindicators');

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const dump = path.join(process.env.QIV_TESTS_DIR ?? path.join(root, 'build/release/tests'), 'study_values_dump');

const day = 86400;
const start = Date.UTC(2024, 0, 1) / 1000;

// A random walk from a fixed seed: every run sees the same bars.
function makeBars(count) {
  let seed = 12345;
  const next = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const bars = [];
  let close = 100;
  for (let i = 0; i < count; ++i) {
    const open = close;
    close = Math.max(1, open * (1 + (next() - 0.5) * 0.06));
    const high = Math.max(open, close) * (1 + next() * 0.02);
    const low = Math.min(open, close) * (1 - next() * 0.02);
    bars.push([start + i * day, open, high, low, close, Math.round(1000 + next() * 9000)]);
  }
  return bars;
}

function chartValues(bars, studies, anchor = 'month') {
  const run = spawnSync(dump, { input: JSON.stringify({ bars, studies, anchor }), encoding: 'utf8' });
  assert.ifError(run.error);
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout).studies;
}

// The library's outputs begin at the first bar that has a value; the chart's are per bar, null
// before. Each library value is compared with the chart's at the same bar.
function assertAligned(name, ours, theirs, { tolerance = 1e-9, pick = (v) => v } = {}) {
  const firstKnown = ours.findIndex((v) => v !== null);
  assert.equal(ours.length - firstKnown, theirs.length, `${name}: ${theirs.length} values from the library`);
  theirs.forEach((value, i) => {
    const mine = ours[firstKnown + i];
    const expected = pick(value);
    const allowed = tolerance * Math.max(1, Math.abs(expected));
    assert.ok(Math.abs(mine - expected) <= allowed, `${name} at bar ${firstKnown + i}: ${mine} vs ${expected}`);
  });
}

const column = (points, index) => points.map((p) => p[index]);
const bars = makeBars(400);
const closes = bars.map((b) => b[4]);

// What the comparisons below rest on: one labelled series per study asked for, in that order,
// with a point per bar, and nothing known before a study's first full period.
test('the study program answers a series per study with a point per bar', () => {
  const series = chartValues(bars, 'SMA 20; RSI 14');
  assert.deepEqual(series.map((s) => s.label), ['SMA 20', 'RSI 14']);
  for (const { points } of series) assert.equal(points.length, bars.length);
  assert.equal(column(series[0].points, 0).findIndex((v) => v !== null), 19);
});

test('moving averages and Bollinger bands agree', () => {
  const [sma20, sma50, ema20, ema9, bb] = chartValues(bars, 'SMA 20; SMA 50; EMA 20; EMA 9; BB 20 2');
  assertAligned('SMA 20', column(sma20.points, 0), SMA.calculate({ period: 20, values: closes }));
  assertAligned('SMA 50', column(sma50.points, 0), SMA.calculate({ period: 50, values: closes }));
  assertAligned('EMA 20', column(ema20.points, 0), EMA.calculate({ period: 20, values: closes }));
  assertAligned('EMA 9', column(ema9.points, 0), EMA.calculate({ period: 9, values: closes }));
  const bands = BollingerBands.calculate({ period: 20, stdDev: 2, values: closes });
  assertAligned('BB middle', column(bb.points, 0), bands, { pick: (v) => v.middle });
  assertAligned('BB upper', column(bb.points, 1), bands, { tolerance: 1e-7, pick: (v) => v.upper });
  assertAligned('BB lower', column(bb.points, 2), bands, { tolerance: 1e-7, pick: (v) => v.lower });
});

test('RSI agrees to the library\'s two decimals', () => {
  for (const period of [14, 7]) {
    const [rsi] = chartValues(bars, `RSI ${period}`);
    const theirs = RSI.calculate({ period, values: closes });
    const ours = column(rsi.points, 0);
    const firstKnown = ours.findIndex((v) => v !== null);
    assert.equal(firstKnown, period);
    assert.equal(ours.length - firstKnown, theirs.length);
    theirs.forEach((value, i) => {
      const mine = ours[firstKnown + i];
      assert.ok(Math.abs(mine - value) <= 0.005 + 1e-9, `RSI ${period} at bar ${firstKnown + i}: ${mine} vs ${value}`);
    });
  }
});

test('MACD line, signal and histogram agree', () => {
  const [macd] = chartValues(bars, 'MACD 12 26 9');
  const theirs = MACD.calculate({
    values: closes, fastPeriod: 12, slowPeriod: 26, signalPeriod: 9, SimpleMAOscillator: false, SimpleMASignal: false,
  });
  assertAligned('MACD', column(macd.points, 0), theirs, { tolerance: 1e-8, pick: (v) => v.MACD });
  const signalled = theirs.filter((v) => v.signal !== undefined);
  assertAligned('MACD signal', column(macd.points, 3), signalled, { tolerance: 1e-8, pick: (v) => v.signal });
  assertAligned('MACD histogram', column(macd.points, 4), signalled, { tolerance: 1e-7, pick: (v) => v.histogram });
});

test('VWAP agrees within each anchored period', () => {
  for (const anchor of ['month', 'year']) {
    const [vwap] = chartValues(bars, 'VWAP', anchor);
    const ours = column(vwap.points, 0);
    const key = (time) => {
      const date = new Date(time * 1000);
      return anchor === 'month' ? date.getUTCFullYear() * 12 + date.getUTCMonth() : date.getUTCFullYear();
    };
    // The library's VWAP runs from the first bar it is given: it is run on each period alone.
    let from = 0;
    while (from < bars.length) {
      let to = from;
      while (to < bars.length && key(bars[to][0]) === key(bars[from][0])) ++to;
      const slice = bars.slice(from, to);
      const theirs = VWAP.calculate({
        high: slice.map((b) => b[2]), low: slice.map((b) => b[3]), close: slice.map((b) => b[4]), volume: slice.map((b) => b[5]),
      });
      assertAligned(`VWAP ${anchor} from bar ${from}`, ours.slice(from, to), theirs, { tolerance: 1e-9 });
      from = to;
    }
  }
});

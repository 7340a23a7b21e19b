// Random agent operations against the real program: commands, presses of whatever controls are
// visible, pointer events and fields, valid and not, in a seeded order. The program must answer
// every request, stay responsive and never report a sanitizer finding. QIV_RANDOM_OPS sets the
// count (500 by default; 20,000 on the sanitizer build: QIV_BIN_DIR=build/asan/bin) and
// QIV_RANDOM_SEED the seed, which a failure names. It proves no behaviour of its own beyond what
// a reply can say cheaply: a method it knows is never unknown, a stale control token and an
// unknown field are refused by name.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { exchange } from './support/agent_socket.js';
import { startListening } from './support/app.js';
import { isolatedHome, seededRandom } from './support/programs.js';

const operations = Number(process.env.QIV_RANDOM_OPS ?? 500);
const seed = Number(process.env.QIV_RANDOM_SEED ?? Date.now() % 2 ** 31);

const commands = [
  'AAPL GP', 'BTCUSD GP', 'ETH', 'MSFT', 'NVDA GP', 'SPY', 'CANDLE', 'LINE', 'AREA', 'BARS', 'SMA 20', 'EMA 50',
  'BB 20 2', 'RSI 14', 'MACD', 'VWAP', 'VOLUME', 'LOG', 'MAGNET', 'HEATMAP', 'DELTA', 'FOOTPRINT', 'VPROFILE',
  'CLEAR', 'CMP MSFT', 'CMP OFF', 'CMP NONE', 'TREND', 'HL', 'VL', 'FIB', 'DELETE', 'ESC', 'FIT', 'RESET', '1D',
  '1H', '5MIN', '1W', '1M', 'RANGE 1Y', 'LAYOUT 1', 'LAYOUT 2', 'LAYOUT 2H', 'LAYOUT 3', 'LAYOUT 4', 'LAYOUT 6',
  'NEW CHART', 'NEW WL', 'NEW NEWS', 'NEW BOOK', 'NEW TAPE', 'NEW GC', 'NEW CONG', 'NEW POL', 'NEW ALRT',
  'NEW SECF', 'NEW OMON', 'NEW MHEAT', 'NEW RADAR', 'NEW FUNDING', 'NEW VOLMAP', 'NEW PORT', 'NEW HELP',
  'SPLIT RIGHT', 'SPLIT DOWN', 'NEW TAB CHART', 'CLOSE', 'POP', 'DOCK', 'FOCUS NEXT', 'FOCUS PREV', 'FOCUS 1',
  'LINK RED', 'LINK OFF', 'SIDEBAR', 'SIDEBAR SWAP', 'THEME NEXT', 'TITLE Desk', 'TITLE', 'WL', 'WEI', 'GC',
  'NEWS', 'OB', 'TAPE', 'OMON', 'PORT', 'POS', 'ORD', 'ACTV', 'CONG', 'POL', 'ALRT', 'HELP', 'SECF apple',
  'PREFS', 'SETTINGS hotkeys', 'TIMING', 'WATCH ADD TSLA', 'WATCH REMOVE TSLA', 'TRACK Pelosi', 'UNTRACK Pelosi',
  'LAYOUT SAVEAS Random', 'LAYOUT Random', 'LAYOUT DUP', 'LAYOUT RENAME Other', 'LAYOUT DEL', 'LAYOUT NEW Fresh',
  'MODE TESTNET', 'BUY', 'SELL', 'TRADE', 'MHEAT', 'RADAR', 'FUNDING', 'VOLMAP', 'DEMO', 'RESIZE 1 0.3', 'DOCK 2 1 left',
];
const fields = [
  'crypto.data_network', 'crypto.owner', 'crypto.subaccount', 'crypto.fee', 'crypto.leverage', 'crypto.market',
  'crypto.size', 'crypto.price', 'crypto.trigger', 'pane.title', 'congress.query', 'congress.ticker', 'news.filter',
  'layout.io_path', 'layout.sidebar_name', 'layout.new_name', 'layout.rename', 'settings.font_scale',
  'settings.shortcut', 'settings.shortcut_filter', 'chart.studies', 'chart.footprint', 'live.query', 'live.metric',
  'live.window', 'live.paused', 'radar.filter', 'radar.large_trade_usd', 'radar.volume_burst_usd', 'radar.spread_bps',
  'radar.depth_drop_percent', 'volatility.puts', 'volatility.basis', 'volatility.expiry_offset',
  'volatility.skew_expiry', 'security.query', 'no.such_field',
];
const values = ['', '0', '1', '-1', '1.5', '1e308', 'NaN', 'true', 'false', 'BTC', 'AAPL', 'm5', 'h24', 'volume',
  'all', 'bid', '0x1111111111111111111111111111111111111111', 'Alt+Shift+Q', 'rsi 14, macd', '\u00e9\u00e8\u{1F600}',
  'x'.repeat(300), '../../etc/passwd', '"quoted"', 'a\u0000b'];
// A token no control carries, and what a field no pane has is refused with: the field unknown, or
// its value or pane refused before the field is looked up.
const staleToken = '1';
const unknownField = ['UnknownField', 'ValueTooLong', 'UnknownPane'];
const pointerKinds = ['move', 'leave', 'scroll', 'zoom', 'drag', 'reset', 'click', 'down', 'release'];

// The sanitizer build answers a few hundred operations a minute on a busy machine.
const timeoutMinutes = Math.max(60, operations / 100);
// A request unanswered this long is a hang, named with its operation and the seed.
const answerTimeoutMs = 120_000;

describe('random agent operations', { timeout: timeoutMinutes * 60_000 }, () => {
  let home;
  let app;
  let socket;

  before(async () => {
    home = await isolatedHome();
    ({ app, socket } = await startListening(home));
  });

  after(async () => {
    await app?.stop();
    await home?.cleanup();
  });

  test(`${operations} operations each get an answer, none an unknown method, and nothing is reported (seed ${seed})`, async () => {
    const random = seededRandom(seed);
    const pick = (list) => list[Math.floor(random() * list.length)];
    const number = (span) => Math.round((random() * 2 - 1) * span * 100) / 100;
    const rpc = async (request) => {
      let timer;
      const hung = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`seed ${seed}: no answer to ${JSON.stringify(request)}`)), answerTimeoutMs);
      });
      try {
        return JSON.parse(await Promise.race([exchange(socket, `${JSON.stringify(request)}\n`), hung]));
      } finally {
        clearTimeout(timer);
      }
    };
    let state = await rpc({ method: 'state' });
    let panes = [];
    const counts = {};

    for (let i = 0; i < operations; ++i) {
      const roll = random();
      let request;
      if (roll < 0.3) {
        request = { method: 'command', command: random() < 0.9 ? pick(commands) : pick(values) || 'X' };
      } else if (roll < 0.55 && state.controls?.length) {
        const control = pick(state.controls);
        request = { method: 'action', action: control.action, expected_control_token: control.token };
        if (control.menu && random() < 0.5) request.menu_index = pick(control.menu.filter((item) => !item.separator)).index;
        if (random() < 0.05) request.expected_control_token = staleToken;
      } else if (roll < 0.8) {
        request = { method: 'pointer', kind: pick(pointerKinds), x: number(random() < 0.9 ? 900 : 100_000),
          y: number(random() < 0.9 ? 700 : 100_000), dx: number(50), dy: number(50) };
        if (panes.length && random() < 0.5) request.pane_id = pick(panes);
        else if (random() < 0.2) request.surface = 1;
      } else if (roll < 0.93) {
        request = { method: 'set_field', field: pick(fields), value: pick(values) };
        if (panes.length && random() < 0.3) request.pane_id = pick(panes);
      } else if (roll < 0.97) {
        request = { method: pick(['workspace', 'watchlist', 'quotes', 'bars', 'market_data', 'congress', 'portfolio',
          'live_view', 'order_flow', 'flow_cursor']) };
      } else {
        request = { method: 'state' };
      }
      counts[request.method] = (counts[request.method] ?? 0) + 1;
      const reply = await rpc(request);
      const what = `seed ${seed}, operation ${i} (${JSON.stringify(request).slice(0, 200)}) answered ${JSON.stringify(reply).slice(0, 300)}`;
      assert.equal(typeof reply.ok, 'boolean', what);
      assert.notEqual(reply.error, 'UnknownMethod', what);
      if (request.expected_control_token === staleToken) assert.equal(reply.ok, false, what);
      if (request.field === 'no.such_field') assert.ok(unknownField.includes(reply.error), what);
      if (i % 20 === 0) {
        state = await rpc({ method: 'state' });
        assert.equal(state.ok, true, `state after operation ${i}`);
        panes = (await rpc({ method: 'workspace' })).workspace?.panes?.map((pane) => pane.id) ?? [];
      }
    }
    const report = app.stderr().match(/(AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:)[^\n]*/);
    assert.equal(report, null, `seed ${seed}: ${report?.[0]}`);
    assert.equal(app.child.exitCode, null, `seed ${seed}: the program is still running`);
    console.log(`seed ${seed}: ${JSON.stringify(counts)}`);
  });
});

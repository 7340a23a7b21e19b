// Screenshots of the crypto panes for a person to look at: the order ticket on both venues, the
// account lists, the market lists and the volatility pane, in a wide pane and beside a chart, and
// the settings window's Wallets and Market data sections.
// Driven through the agent socket; saved under $QIV_E2E_ARTIFACTS.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startListening } from './support/app.js';
import { exchange } from './support/agent_socket.js';
import { artifactsDir, display } from './support/desktop.js';
import { isolatedHome } from './support/programs.js';

describe('crypto panes', { timeout: 120_000, skip: !artifactsDir && 'QIV_E2E_ARTIFACTS is not set' }, () => {
  let home;
  let app;
  let socket;
  let probe;
  const shown = display();

  const call = async (request) => JSON.parse(await exchange(socket, `${JSON.stringify(request)}\n`));
  const command = async (text) => {
    const reply = await call({ method: 'command', command: text });
    assert.equal(reply.ok, true, `${text}: ${JSON.stringify(reply)}`);
    return reply;
  };
  // Presses a visible control by its label.
  const press = async (label) => {
    const state = await call({ method: 'state' });
    const found = state.controls.find((c) => c.label === label);
    assert.ok(found, `a visible control "${label}"`);
    const reply = await call({ method: 'action', action: found.action, expected_control_token: found.token });
    assert.equal(reply.ok, true, `${label}: ${JSON.stringify(reply)}`);
  };

  before(async () => {
    home = await isolatedHome();
    socket = `${home.env.XDG_RUNTIME_DIR}/agent/rpc.sock`;
    ({ app } = await startListening(home, { env: { QIV_KESTO_SOCKET: socket } }));
    const window = await shown.geometry(await shown.windowOf(app.child.pid));
    probe = { x: window.x + Math.floor(window.width / 2), y: window.y + Math.floor(window.height / 2) };
  });
  after(async () => {
    await app?.stop();
    await home?.cleanup();
  });

  test('the order ticket on Hyperliquid', async () => {
    await command('PORT');
    await call({ method: 'set_field', field: 'crypto.size', value: '0.25' });
    await call({ method: 'set_field', field: 'crypto.price', value: '3120.5' });
    await shown.saveSettledScreenshot('tradeui-ticket-hyperliquid', probe);
    await press('Stop loss');
    await shown.saveSettledScreenshot('tradeui-ticket-stop', probe);
    await press('Leverage\u2026');
    await shown.saveSettledScreenshot('tradeui-leverage', probe);
    await press('Back to order');
  });

  test('the account lists', async () => {
    for (const [word, name] of [['POS', 'positions'], ['ORD', 'orders'], ['ACT', 'activity']]) {
      await command(word);
      await shown.saveSettledScreenshot(`tradeui-${name}`, probe);
    }
  });

  test('the market lists', async () => {
    await command('CRYPTO MARKETS');
    await shown.saveSettledScreenshot('tradeui-markets', probe);
    await command('OPTIONS');
    await shown.saveSettledScreenshot('tradeui-options', probe);
  });

  test('the volatility pane', async () => {
    await command('ETHUSD VOLMAP');
    await shown.saveSettledScreenshot('tradeui-volatility', probe);
  });

  test('the Derive ticket in a narrow pane', async () => {
    await command('PORT');
    await command('ETHUSD GP');
    await shown.saveSettledScreenshot('tradeui-narrow', probe);
  });

  test('the Wallets and Market data settings', async () => {
    await command('WALLETS');
    await shown.saveSettledScreenshot('tradeui-settings-wallets', probe);
    await press('Market data');
    await shown.saveSettledScreenshot('tradeui-settings-market-data', probe);
  });
});

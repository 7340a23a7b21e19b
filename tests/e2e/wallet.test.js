// Connecting a wallet, end to end: the real program opens its wallet window on the real page,
// served by the real loopback bridge; a test wallet (an ethers Wallet) is injected into the page
// as a browser-extension wallet would be, signs the agent approval, and the real core sends it to
// the Hyperliquid stand-in, which checks the signature with ethers and then lists the agent; on
// Derive the wallet signs the session-key registration and a timestamp, and the Derive stand-in
// checks both with ethers before it lists the key. The bridge refuses a wrong Host, Origin or bearer. Screenshots of the page and of the Wallets
// section are saved under $QIV_E2E_ARTIFACTS when it is set.
import assert from 'node:assert/strict';
import { mkdtemp, readdir, readFile, readlink, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startStandin } from '../standin/standin.mjs';
import { venue as derive } from '../standin/routes/derive.mjs';
import { wallet } from '../standin/routes/wallet.mjs';
import { rpcReady } from './support/app.js';
import { commandThrough, exchange } from './support/agent_socket.js';
import { artifactsDir, display } from './support/desktop.js';
import { desktopEnv, isolatedHome, start, waitFor } from './support/programs.js';

const require = createRequire(import.meta.url);
const { ethers } = require('ethers');

const secretLike = /[0-9a-fA-F]{64}/;
// The chain the test wallet is on: Arbitrum's test network, which the approval is offered on.
const walletChain = 421614;

// The user script that plays the wallet extension: ethers in the page, a provider that announces
// itself and also stands as window.ethereum, and the user, who presses the wallet's button once
// the request is shown and approves in the wallet with the Return key.
async function testWalletScript(privateKey) {
  const ethersRoot = path.dirname(path.dirname(require.resolve('ethers')));
  const ethersSource = await readFile(path.join(ethersRoot, 'dist/ethers.umd.min.js'), 'utf8');
  return `(() => {
const scope = {};
(function () { ${ethersSource}
}).call(scope);
const { Wallet, getBytes } = scope.ethers || globalThis.ethers;
delete globalThis.ethers;
const signer = new Wallet(${JSON.stringify(privateKey)});
let chain = ${walletChain};
let approve;
const approved = new Promise((resolve) => (approve = resolve));
window.addEventListener('keydown', (event) => { if (event.key === 'Enter') approve(); }, true);
const provider = {
  async request({ method, params }) {
    switch (method) {
      case 'eth_requestAccounts':
        await approved;
        return [signer.address];
      case 'eth_chainId':
        return '0x' + chain.toString(16);
      case 'wallet_switchEthereumChain':
        chain = Number.parseInt(params[0].chainId, 16);
        return null;
      case 'eth_signTypedData_v4': {
        const typed = JSON.parse(params[1]);
        const types = { ...typed.types };
        delete types.EIP712Domain;
        return signer.signTypedData(typed.domain, types, typed.message);
      }
      case 'personal_sign':
        return signer.signMessage(getBytes(params[0]));
      default:
        throw Object.assign(new Error('Unsupported method ' + method), { code: 4200 });
    }
  },
};
const info = { uuid: '7d1c1f3e-2b1a-4c55-9a0e-test00wallet', name: 'Test Wallet', icon: '', rdns: 'test.wallet' };
const announce = () =>
  window.dispatchEvent(new CustomEvent('eip6963:announceProvider', { detail: Object.freeze({ info, provider }) }));
window.addEventListener('eip6963:requestProvider', announce);
window.ethereum = provider;
const press = () => {
  const details = document.getElementById('details');
  const button = [...document.querySelectorAll('#wallets button')].find((b) => b.textContent === 'Connect Test Wallet');
  if (details && details.textContent && button && !button.disabled) button.click();
  else setTimeout(press, 50);
};
document.addEventListener('DOMContentLoaded', press);
})();
`;
}

async function filesUnder(root) {
  const found = [];
  for (const entry of await readdir(root, { withFileTypes: true, recursive: true })) {
    if (entry.isFile()) found.push(path.join(entry.parentPath ?? entry.path, entry.name));
  }
  return found;
}

// The TCP ports process `pid` listens on at 127.0.0.1, from its socket descriptors.
async function listeningPorts(pid) {
  const inodes = new Set();
  for (const fd of await readdir(`/proc/${pid}/fd`).catch(() => [])) {
    const link = await readlink(`/proc/${pid}/fd/${fd}`).catch(() => '');
    const match = link.match(/^socket:\[(\d+)\]$/);
    if (match) inodes.add(match[1]);
  }
  const table = await readFile('/proc/net/tcp', 'utf8');
  return table
    .split('\n')
    .slice(1)
    .map((line) => line.trim().split(/\s+/))
    .filter((f) => f.length > 9 && f[3] === '0A' && f[1].startsWith('0100007F:') && inodes.has(f[9]))
    .map((f) => Number.parseInt(f[1].split(':')[1], 16));
}

// One raw HTTP/1.1 request; resolves with the status code, or null when the server closed
// without an answer.
function rawRequest(port, head) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    let answer = '';
    socket.setEncoding('latin1');
    socket.on('data', (chunk) => (answer += chunk));
    socket.on('error', reject);
    socket.on('close', () => {
      const match = answer.match(/^HTTP\/1\.1 (\d{3}) /);
      resolve(match ? Number(match[1]) : null);
    });
    socket.end(head);
  });
}

describe('wallet connection', { timeout: 180_000 }, () => {
  let standin;
  let home;
  let scriptDir;
  let app;
  let socket;
  const testWallet = ethers.Wallet.createRandom();
  const shown = display();

  const call = async (request) => JSON.parse(await exchange(socket, `${JSON.stringify(request)}\n`));
  const snapshot = () => call({ method: 'crypto', operation: 'state' });
  const command = commandThrough((request) => call(request));
  // Presses a visible control by its label, as the pointer would, once the pane has settled: the
  // same token in two frames in a row, as replies that reshape the pane (a venue or subaccount
  // just chosen) may still be arriving.
  const press = async (label) => {
    let seen = null;
    const found = await waitFor(
      async () => {
        const state = await call({ method: 'state' });
        const control = state.controls.find((c) => c.label === label);
        const same = control && seen?.token === control.token && control;
        seen = control;
        return same;
      },
      { what: `a settled control "${label}"`, timeoutMs: 10_000, intervalMs: 100 },
    );
    const reply = await call({ method: 'action', action: found.action, expected_control_token: found.token });
    assert.equal(reply.ok, true, `${label}: ${JSON.stringify(reply)}`);
  };
  const screenshot = async (name, window) => {
    const area = await shown.clientArea(window);
    await shown.saveSettledScreenshot(name, { x: area.x + Math.floor(area.width / 2), y: area.y + Math.floor(area.height / 2) });
  };

  before(async () => {
    standin = await startStandin({ routeSets: ['wallet', 'venues', 'derive'] });
    home = await isolatedHome();
    scriptDir = await mkdtemp(path.join(tmpdir(), 'qiv-test-wallet-'));
    const script = path.join(scriptDir, 'wallet.js');
    await writeFile(script, await testWalletScript(testWallet.privateKey), { mode: 0o600 });
    const env = {
      ...home.env,
      ...desktopEnv(),
      QIV_KESTO_OFFLINE: '0',
      https_proxy: `http://127.0.0.1:${standin.proxyPort}`,
      SSL_CERT_FILE: standin.caFile,
      QIV_WALLET_TEST_SCRIPT: script,
      // No project id: the page offers browser wallets and never reaches for the relay.
      QIV_REOWN_PROJECT_ID: '',
      QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu --no-first-run --disable-background-networking',
    };
    // The web engine's sandbox cannot start as root; only then is it turned off.
    if (process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
    app = start('qiv', { env });
    [, socket] = await app.stderrLine(rpcReady);
    await waitFor(async () => (await snapshot()).markets_total > 0, { what: 'the venue markets' });
  });

  after(async () => {
    wallet.release();
    const exit = await app?.stop();
    await home?.cleanup();
    if (scriptDir) await rm(scriptDir, { recursive: true, force: true });
    await standin?.close();
    if (app) assert.deepEqual(exit, { code: 0, signal: null }, `standard error:\n${app.stderr()}`);
  });

  test('a browser-extension wallet approves the trading agent through the real page', async () => {
    wallet.reset();
    const main = await windowsNow();
    await command('WALLETS');
    const settings = await waitFor(async () => (await windowsNow()).find((id) => !main.includes(id)), {
      what: 'the settings window',
    });
    const before = await windowsNow();
    await press('Connect wallet\u2026');
    const pending = await snapshot();
    assert.equal(pending.wallet_pending, true, JSON.stringify(pending));
    assert.match(pending.agent, /^0x[0-9a-f]{40}$/);

    // The wallet window: a new top-level window of the program.
    const walletWindow = await waitFor(async () => (await windowsNow()).find((id) => !before.includes(id)), {
      what: 'the wallet window',
      timeoutMs: 60_000,
    });
    const [port] = await waitFor(async () => {
      const ports = await listeningPorts(app.child.pid);
      return ports.length === 1 && ports;
    }, { what: "the wallet bridge's port" });
    const origin = `127.0.0.1:${port}`;

    // The bridge, before the wallet has answered: the page for the right Host, and nothing for a
    // wrong Host, Origin or bearer.
    const get = (target, headers) => rawRequest(port, `GET ${target} HTTP/1.1\r\n${headers}\r\n`);
    assert.equal(await get('/', `Host: ${origin}\r\n`), 200);
    assert.equal(await get('/', 'Host: localhost:' + port + '\r\n'), 403);
    assert.equal(await get('/', `Host: ${origin}\r\nOrigin: http://127.0.0.1:${port + 1}\r\n`), 403);
    assert.equal(await get('/request', `Host: ${origin}\r\n`), 403);
    assert.equal(await get('/request', `Host: ${origin}\r\nAuthorization: Bearer ${'0'.repeat(64)}\r\n`), 403);
    const forged = JSON.stringify({ address: testWallet.address, signature: `0x${'1'.repeat(130)}` });
    assert.equal(
      await rawRequest(
        port,
        `POST /complete HTTP/1.1\r\nHost: ${origin}\r\nAuthorization: Bearer ${'f'.repeat(64)}\r\n` +
          `Content-Type: application/json\r\nContent-Length: ${forged.length}\r\n\r\n${forged}`,
      ),
      403,
    );

    // The page has pressed the test wallet's button; the wallet waits for its user.
    wallet.hold();
    await screenshot('wallet-page-waiting', walletWindow);
    // The user brings the wallet window forward, clicks into its page and approves.
    const area = await shown.clientArea(walletWindow);
    await shown.xdotool('windowactivate', '--sync', walletWindow);
    await shown.xdotool('mousemove', '--sync', area.x + area.width - 24, area.y + 24);
    await shown.xdotool('click', '1');
    await shown.xdotool('key', 'Return');
    const { request, owner } = await waitFor(() => wallet.approvals[0], {
      what: 'the approval at the venue',
      timeoutMs: 60_000,
    });
    assert.equal(owner, testWallet.address.toLowerCase(), 'ethers recovers the wallet that signed');
    assert.equal(request.action.agentAddress, pending.agent);
    assert.equal(request.action.hyperliquidChain, 'Testnet');
    assert.equal(BigInt(request.action.signatureChainId), BigInt(walletChain));
    await screenshot('wallet-page-authorised', walletWindow);
    wallet.release();

    const verified = await waitFor(async () => {
      const state = await snapshot();
      return state.agent_approved && state;
    }, { what: 'the agent verified by the venue', timeoutMs: 30_000 });
    assert.equal(verified.owner, testWallet.address.toLowerCase());
    assert.equal(verified.wallet_pending, false);
    await waitFor(async () => !(await windowsNow()).includes(walletWindow), { what: 'the wallet window closed' });
    assert.equal((await listeningPorts(app.child.pid)).length, 0, 'the bridge stopped listening');
    await screenshot('wallet-settings-connected', settings);

    // The agent's key and the bridge's secret stay in memory and in the Secret Service.
    assert.doesNotMatch(JSON.stringify(verified), secretLike, 'no key in a reply');
    assert.doesNotMatch(app.stderr(), secretLike, 'no key or secret in the log');
    for (const file of await filesUnder(home.root)) {
      const text = (await readFile(file)).toString('latin1');
      assert.doesNotMatch(text, secretLike, `no key in ${path.relative(home.root, file)}`);
    }
  });

  test('closing the wallet window before the wallet answers cancels the approval', async () => {
    // Without an owner nothing asks the venue about the agent, which it still lists for the old
    // owner and would otherwise end the approval as verified.
    await press('Disconnect wallet');
    const before = await windowsNow();
    await press('Connect wallet\u2026');
    const reopened = await snapshot();
    assert.equal(reopened.wallet_pending, true, JSON.stringify(reopened));
    const walletWindow = await waitFor(async () => (await windowsNow()).find((id) => !before.includes(id)), {
      what: 'the wallet window',
      timeoutMs: 60_000,
    });
    await shown.xdotool('windowactivate', '--sync', walletWindow);
    await shown.xdotool('key', 'alt+F4');
    const canceled = await waitFor(async () => {
      const state = await snapshot();
      return !state.wallet_pending && state;
    }, { what: 'the approval given up' });
    assert.equal(canceled.message, 'WalletConnectionCanceled');
    assert.equal(canceled.owner, '');
    assert.equal(wallet.approvals.length, 1, 'nothing more reached the venue');
    await waitFor(async () => (await listeningPorts(app.child.pid)).length === 0, { what: 'the bridge stopped' });
  });

  test('the same wallet registers a Derive session key through the real page', async () => {
    const subaccount = 4242;
    derive.reset();
    derive.openSubaccount({ wallet: testWallet.address, subaccount });
    const moved = await call({ method: 'crypto', operation: 'venue', venue: 'derive', expected_venue: 'hyperliquid', expected_network: 'testnet' });
    assert.equal(moved.ok, true, JSON.stringify(moved));
    const scoped = { expected_venue: 'derive', expected_network: 'testnet' };
    const entered = await call({ method: 'crypto', operation: 'subaccount', subaccount_id: String(subaccount), ...scoped });
    assert.equal(entered.ok, true, JSON.stringify(entered));

    const before = await windowsNow();
    await press('Connect wallet\u2026');
    const pending = await snapshot();
    assert.equal(pending.wallet_pending, true, JSON.stringify(pending));
    const walletWindow = await waitFor(async () => (await windowsNow()).find((id) => !before.includes(id)), {
      what: 'the wallet window',
      timeoutMs: 60_000,
    });
    // The page is shown before the user acts on it, as in the first approval.
    await screenshot('wallet-page-derive', walletWindow);
    const area = await shown.clientArea(walletWindow);
    await shown.xdotool('windowactivate', '--sync', walletWindow);
    // The pointer may still rest where the first approval left it, which a synchronous move
    // would wait on for ever.
    await shown.xdotool('mousemove', area.x + area.width - 24, area.y + 24);
    await shown.xdotool('click', '1');
    // A Return that reaches the page before its wallet has loaded is lost: the user presses it
    // again while the wallet window is still open and nothing has reached the venue.
    const registration = await waitFor(
      async () => {
        if (derive.registrations[0]) return derive.registrations[0];
        if ((await windowsNow()).includes(walletWindow)) await shown.xdotool('key', 'Return');
        return false;
      },
      { what: 'the registration at the venue', timeoutMs: 60_000, intervalMs: 2_000 },
    );
    assert.equal(registration.signer, testWallet.address.toLowerCase(), 'ethers recovers the wallet that signed');
    assert.equal(registration.body.public_session_key.toLowerCase(), pending.agent);
    assert.deepEqual(registration.body.subaccount_ids, [subaccount]);

    const verified = await waitFor(async () => {
      const state = await snapshot();
      return state.agent_approved && !state.wallet_pending && state;
    }, { what: 'the session key verified by the venue', timeoutMs: 30_000 });
    assert.equal(verified.owner, testWallet.address.toLowerCase());
    assert.equal(verified.subaccount, String(subaccount));
    assert.doesNotMatch(verified.message, /connect to authorize trading/);
    await waitFor(async () => !(await windowsNow()).includes(walletWindow), { what: 'the wallet window closed' });
    const calls = derive.calls.filter((c) => c.path !== '/private/set_session_key');
    assert.ok(calls.length > 0 && calls.every((c) => c.signer === pending.agent), 'later calls are signed by the session key');
    assert.doesNotMatch(JSON.stringify(verified), secretLike, 'no key in a reply');
    assert.doesNotMatch(app.stderr(), secretLike, 'no key or secret in the log');
  });

  // The program's visible top-level windows, oldest first.
  async function windowsNow() {
    const ids = await shown.xdotool('search', '--onlyvisible', '--pid', app.child.pid).catch(() => '');
    return ids.trim().split('\n').filter(Boolean);
  }
});

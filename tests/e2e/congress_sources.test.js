// How a refresh through the real program meets official sites that misbehave: rate limits, a
// lost Senate session, an access challenge, a redirect off the allow-list, damaged and explosive
// index archives and a damaged PDF. Each is recorded and the run goes on or ends as it should,
// never taking a damaged document for data.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { setMode } from '../standin/routes/official.mjs';
import { startStandin } from '../standin/standin.mjs';
import { appPaths, startListening } from './support/app.js';
import { isolatedHome, programPath, waitFor } from './support/programs.js';

const minutes = 60_000;

describe('official sources that misbehave', { timeout: 10 * minutes }, () => {
  let home;
  let standin;
  let app;
  let client;

  const requests = (part) => standin.records().requests.filter((r) => `${r.host}${r.path}`.includes(part));
  const store = () => path.join(appPaths(home).dataDirectory, 'congress.sqlite3');
  const sql = (query) => execFileSync('sqlite3', ['-cmd', '.timeout 5000', store(), query], { encoding: 'utf8' }).trim();
  const tool = async (name, args = {}) => {
    const result = await client.callTool({ name: `terminal_${name}`, arguments: args });
    assert.equal(result.isError ?? false, false, `${name}: ${result.content?.[0]?.text}`);
    return result.structuredContent;
  };
  const summary = () => sql("SELECT value FROM meta WHERE key = 'last_refresh_summary'");

  // Runs a refresh with `words` under `mode` from an empty store; resolves with the summary.
  async function run(mode, words, { senate = false } = {}) {
    setMode(mode);
    // The program makes the store on its first run.
    if (existsSync(store())) sql('DELETE FROM trades; DELETE FROM alerts; DELETE FROM filings; DELETE FROM meta;');
    standin.reset();
    await tool('command', { command: `CONGRESS REFRESH ${words}` });
    if (senate) {
      const accept = await waitFor(
        async () => (await tool('state')).controls.find((c) => c.label === 'Accept & continue'),
        { what: 'the Senate terms', timeoutMs: 2 * minutes, intervalMs: 250 },
      );
      await tool('action', { action: accept.action, expected_control_token: accept.token });
    }
    return waitFor(() => summary(), { what: `the end of the ${mode} run`, timeoutMs: 3 * minutes, intervalMs: 250 });
  }

  before(async () => {
    home = await isolatedHome();
    const socket = `${home.env.XDG_RUNTIME_DIR}/agent/rpc.sock`;
    standin = await startStandin({ routeSets: ['official'] });
    const env = {
      QIV_KESTO_OFFLINE: '',
      QIV_KESTO_SOCKET: socket,
      TR_CONGRESS_REFRESH_MIN: '0',
      https_proxy: `http://127.0.0.1:${standin.proxyPort}`,
      SSL_CERT_FILE: standin.caFile,
    };
    ({ app } = await startListening(home, { env }));
    client = new Client({ name: 'qiv-e2e', version: '1.0.0' });
    await client.connect(
      new StdioClientTransport({ command: programPath('qiv-mcp'), env: { ...home.env, QIV_KESTO_SOCKET: socket }, stderr: 'pipe' }),
    );
    // The congress pane shows the Senate terms; the store is made by the first run.
    await tool('command', { command: 'CONG' });
    await run('normal', 'house 1');
  });
  after(async () => {
    await client?.close();
    const exit = await app?.stop();
    await standin?.close();
    await home?.cleanup();
    if (app) assert.deepEqual(exit, { code: 0, signal: null }, `standard error:\n${app.stderr()}`);
  });

  test('a rate-limited House index pauses the chamber without fetching reports', async () => {
    assert.match(await run('rate-limited', 'house'), /^0 new filings, 0 trades, 0 scanned\/paper, 1 errors/);
    assert.equal(requests('FD.zip').length, 1, 'the chamber pauses at the first refusal');
    assert.equal(requests('/ptr-pdfs/').length, 0);
  });

  test('an access challenge stops the chamber', async () => {
    assert.match(await run('challenge', 'house'), /, 1 errors/);
    assert.equal(requests('FD.zip').length, 0);
  });

  test('damaged and explosive archives are refused whole', async () => {
    for (const mode of ['damaged', 'explosive']) {
      assert.match(await run(mode, 'house'), /^0 new filings, .*, 2 errors/, mode);
      assert.equal(requests('/ptr-pdfs/').length, 0, mode);
      assert.equal(sql('SELECT count(*) FROM filings'), '0', mode);
    }
  });

  test('a damaged PDF is stored as an error filing, to be fetched again', async () => {
    await run('damaged-pdf', 'house 2');
    assert.equal(requests('/ptr-pdfs/').length, 2);
    assert.equal(sql("SELECT count(*) FROM filings WHERE status = 'error'"), '2');
    assert.equal(sql('SELECT count(*) FROM trades'), '0');
  });

  test('a redirect off the allow-list is refused and the run goes on', async () => {
    assert.match(await run('off-list', 'senate 2', { senate: true }), /^2 new filings, .*, 1 errors/);
    assert.equal(standin.records().requests.filter((r) => r.host === 'example.com').length, 0);
    assert.equal(requests('/search/view/ptr/').length, 2);
  });

  test('a lost Senate session is opened again once and the report is fetched', async () => {
    assert.match(await run('expired', 'senate 2', { senate: true }), /^2 new filings, .*, 0 errors/);
    assert.equal(requests('/search/home/').filter((r) => r.method === 'GET').length, 2);
    assert.equal(requests('/search/view/ptr/').length, 3);
  });
});

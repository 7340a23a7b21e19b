// A whole disclosure refresh through the real program against a stand-in of the four official
// hosts: rosters, the House index archive and its PDFs, the Senate terms, search and reports, one
// request at a time and at least a second apart. A second run asks for no stored report again,
// and a run killed halfway leaves a sound store that the next run completes.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';

import { setMode } from '../standin/routes/official.mjs';
import { startStandin } from '../standin/standin.mjs';
import { appPaths, startListening } from './support/app.js';
import { artifactsDir, display } from './support/desktop.js';
import { agentClient, standinEnv } from './support/online.js';
import { isolatedHome, waitFor } from './support/programs.js';

const minutes = 60_000;

describe('disclosure refresh', { timeout: 12 * minutes }, () => {
  let home;
  let standin;
  let socket;
  let running;

  const requests = (part) => standin.records().requests.filter((r) => `${r.host}${r.path}`.includes(part));
  const sql = (query) =>
    execFileSync('sqlite3', ['-cmd', '.timeout 5000', path.join(appPaths(home).dataDirectory, 'congress.sqlite3'), query], { encoding: 'utf8' }).trim();

  async function launch() {
    const env = { QIV_KESTO_OFFLINE: '', QIV_KESTO_SOCKET: socket, TR_CONGRESS_REFRESH_MIN: '0', ...standinEnv(standin) };
    const { app } = await startListening(home, { env });
    running = { app, ...(await agentClient(home, socket)) };
    return running;
  }

  async function close() {
    await running?.client.close().catch(() => {});
    const exit = await running?.app.stop();
    running = undefined;
    return exit;
  }

  const control = async (tool, label) =>
    waitFor(async () => (await tool('state')).controls.find((c) => c.label === label), {
      what: `the control "${label}"`,
      timeoutMs: 4 * minutes,
      intervalMs: 250,
    });

  // Starts a run from the command line, accepts the Senate terms when asked, and waits for the end.
  async function refresh(tool, { screenshot } = {}) {
    await tool('command', { command: 'CONG' });
    await tool('command', { command: 'CONGRESS REFRESH' });
    const accept = await control(tool, 'Accept & continue');
    if (screenshot) await display().saveSettledScreenshot(`${screenshot}-terms`, { x: 400, y: 300 });
    await tool('action', { action: accept.action, expected_control_token: accept.token });
    await control(tool, 'Refresh');
  }

  before(async () => {
    home = await isolatedHome();
    socket = `${home.env.XDG_RUNTIME_DIR}/agent/rpc.sock`;
    standin = await startStandin({ routeSets: ['official'] });
  });
  afterEach(async () => {
    await close();
  });
  after(async () => {
    await standin?.close();
    await home?.cleanup();
  });

  test('a whole refresh stores every report, and the next fetches none of them again', async () => {
    setMode('normal');
    const { tool } = await launch();
    await refresh(tool, { screenshot: 'congress-feed' });

    const order = standin.records().requests.filter((r) => r.host.endsWith('.gov'));
    assert.equal(order[0].path, '/xml/lists/MemberData.xml');
    assert.equal(requests('FD.zip').length, 2, 'the previous and the current year');
    assert.equal(requests('/ptr-pdfs/').length, 56);
    assert.equal(requests('/search/view/ptr/').length, 8);
    const agreement = requests('/search/home/').find((r) => r.method === 'POST');
    // Everything but letters and digits is percent-encoded.
    assert.equal(agreement.body, 'prohibition_agreement=1&csrfmiddlewaretoken=standin%2Dform%2Dtoken');
    assert.equal(sql("SELECT count(*) FROM filings WHERE status != 'error'"), '64');
    assert.ok(Number(sql('SELECT count(*) FROM trades')) > 64);
    assert.equal(sql("SELECT value FROM meta WHERE key = 'last_refresh_summary'").split(',')[0], '64 new filings');
    await display().saveSettledScreenshot('congress-feed', { x: 400, y: 300 });

    standin.reset();
    await refresh(tool);
    assert.equal(requests('/ptr-pdfs/').length, 0);
    assert.equal(requests('/search/view/').length, 0);
    assert.deepEqual(await close(), { code: 0, signal: null });
  });

  test('a run killed halfway leaves a sound store, and the next run goes on', async () => {
    sql('DELETE FROM trades; DELETE FROM filings; DELETE FROM meta;');
    standin.reset();
    const first = await launch();
    await first.tool('command', { command: 'CONGRESS REFRESH house' });
    await waitFor(() => requests('/ptr-pdfs/').length >= 6, { what: 'six House reports', timeoutMs: 2 * minutes });
    first.app.child.kill('SIGKILL');
    await first.app.exited;
    await close();
    assert.equal(sql('PRAGMA integrity_check'), 'ok');
    const stored = Number(sql('SELECT count(*) FROM filings'));
    assert.ok(stored >= 4 && stored < 56, `${stored} filings before the kill`);

    standin.reset();
    const { tool } = await launch();
    await tool('command', { command: 'CONGRESS REFRESH house' });
    await waitFor(async () => Number(sql("SELECT count(*) FROM filings WHERE status != 'error'")) === 56, {
      what: 'every House filing',
      timeoutMs: 3 * minutes,
      intervalMs: 500,
    });
    assert.ok(requests('/ptr-pdfs/').length <= 56 - stored, 'no stored report is fetched again');
    assert.deepEqual(await close(), { code: 0, signal: null });
  });
});

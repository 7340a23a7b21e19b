// Kills and a full disk. The program is driven through saves of every kind (workspace edits,
// layouts, preferences, watchlist and registry entries, the crypto state, candle history from the
// stand-in venue) and killed with SIGKILL at seeded random moments; after each kill every store
// must load: the JSON files parse, the databases pass SQLite's integrity check, the program starts
// again on them, and nothing is set aside as rejected. QIV_KILLS sets the count (12 by default,
// 200 for the full run) and QIV_KILLS_SEED the seed, which a failure names.
//
// Then the data and config folders sit on a small tmpfs that is filled: saving must be reported
// as failed, the files already there stay as they were, and once space returns the next save
// goes through. That part needs root to mount the tmpfs and is skipped without it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, open, readdir, readFile, rm } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startStandin } from '../standin/standin.mjs';
import { commandThrough, connect } from './support/agent_socket.js';
import { appPaths, snapshot, startListening } from './support/app.js';
import { standinEnv } from './support/online.js';
import { isolatedHome, seededRandom, waitFor } from './support/programs.js';

const kills = Number(process.env.QIV_KILLS ?? 12);
const seed = Number(process.env.QIV_KILLS_SEED ?? Date.now() % 2 ** 31);

// Sends one request and resolves with its parsed reply, or with null when the program died
// before it answered.
async function rpc(socket, request) {
  try {
    const client = await connect(socket);
    await client.send(`${JSON.stringify(request)}\n`);
    const { text } = await client.reply;
    return text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

// Requests that each end in a save of some store; `n` keeps names and values changing.
const saves = [
  (n) => ({ method: 'command', command: ['SPLIT RIGHT', 'SPLIT DOWN', 'NEW CHART', 'NEW WL', 'NEW BOOK'][n % 5] }),
  () => ({ method: 'command', command: 'CLOSE' }),
  (n) => ({ method: 'command', command: ['LAYOUT 1', 'LAYOUT 2', 'LAYOUT 4', 'LAYOUT 2H'][n % 4] }),
  (n) => ({ method: 'set_field', field: 'pane.title', value: `Desk ${n}` }),
  (n) => ({ method: 'command', command: `LAYOUT SAVEAS Kept ${n % 7}` }),
  (n) => ({ method: 'command', command: `LAYOUT Kept ${n % 7}` }),
  () => ({ method: 'command', command: 'THEME NEXT' }),
  () => ({ method: 'command', command: 'SIDEBAR SWAP' }),
  (n) => ({ method: 'set_field', field: 'settings.font_scale', value: String(0.9 + (n % 5) * 0.1) }),
  (n) => ({ method: 'command', command: `WATCH ADD ${['TSLA', 'MSFT', 'NVDA', 'ETHUSD', 'AAPL'][n % 5]}` }),
  (n) => ({ method: 'command', command: `WATCH REMOVE ${['TSLA', 'MSFT', 'NVDA', 'ETHUSD', 'AAPL'][n % 5]}` }),
  (n) => ({ method: 'set_field', field: 'crypto.subaccount', value: String(n % 9) }),
  (n) => ({ method: 'command', command: ['BTCUSD GP', 'ETH GP', 'SOL GP'][n % 3] }),
  (n) => ({ method: 'command', command: ['1H', '5MIN', '1D', '15MIN'][n % 4] }),
];

// Every store under the home: JSON files that must parse and SQLite databases that must pass
// the integrity check, named relative to the home's root; temporary files left by a killed
// writer and copies set aside are listed apart.
async function stores(home) {
  const { dataDirectory, preferencesFolder } = appPaths(home);
  const found = { json: [], databases: [], temporary: [], rejected: [] };
  const visit = async (folder) => {
    if (!existsSync(folder)) return;
    for (const entry of await readdir(folder, { withFileTypes: true })) {
      const full = path.join(folder, entry.name);
      if (entry.isDirectory()) await visit(full);
      else if (entry.name.includes('.rejected-')) found.rejected.push(full);
      else if (entry.name.endsWith('.tmp')) found.temporary.push(full);
      else if (/\.json(-.*)?$/.test(entry.name)) found.json.push(full);
      else if (entry.name.endsWith('.sqlite3')) found.databases.push(full);
    }
  };
  await visit(dataDirectory);
  await visit(preferencesFolder);
  return found;
}

// The names of the stores that fail to load, with the reason.
async function damagedStores(found) {
  const damaged = [];
  for (const file of found.json) {
    try {
      JSON.parse(await readFile(file, 'utf8'));
    } catch (error) {
      damaged.push(`${file}: ${error.message}`);
    }
  }
  for (const file of found.databases) {
    let verdict;
    try {
      verdict = execFileSync('sqlite3', [file, 'PRAGMA integrity_check;'], { encoding: 'utf8' }).trim();
    } catch (error) {
      verdict = String(error.stderr || error.message).trim();
    }
    if (verdict !== 'ok') damaged.push(`${file}: ${verdict}`);
  }
  return damaged;
}

describe('kills at random moments of saving', { timeout: 60 * 60_000 }, () => {
  let standin;
  let home;
  let app;

  before(async () => {
    standin = await startStandin({ routeSets: ['candles'] });
    home = await isolatedHome();
  });
  after(async () => {
    await app?.stop();
    await standin?.close();
    await home?.cleanup();
  });

  test(`${kills} kills leave every store loading and nothing set aside (seed ${seed})`, async () => {
    const random = seededRandom(seed);
    const env = { QIV_KESTO_OFFLINE: '0', no_proxy: '', ...standinEnv(standin) };
    const outcomes = { answered: 0, cut: 0, killedWhileSaving: 0, temporaryLeft: 0 };
    let n = 0;

    for (let round = 0; round <= kills; ++round) {
      let socket;
      ({ app, socket } = await startListening(home, { env, firstRun: round === 0 }));
      const state = await rpc(socket, { method: 'state' });
      assert.equal(state?.ok, true, `seed ${seed}, round ${round}: the restarted program answers`);
      assert.equal(state.status_error, false, `seed ${seed}, round ${round}: ${state.status}`);
      if (round === kills) break;

      // Saving requests, some in parallel, until the kill lands among them: most rounds a
      // moment into the stream, some at once after start-up.
      const burst = [];
      let pending = 0;
      let inFlightAtKill = -1;
      const killAfterMs = random() < 0.15 ? Math.floor(random() * 20) : Math.floor(random() * 1500);
      const killed = new Promise((resolve) => {
        setTimeout(() => {
          inFlightAtKill = pending;
          app.child.kill('SIGKILL');
          resolve();
        }, killAfterMs);
      });
      while (inFlightAtKill < 0) {
        const request = saves[Math.floor(random() * saves.length)](n++);
        ++pending;
        burst.push(rpc(socket, request).finally(() => --pending));
        if (random() < 0.6) await burst.at(-1);
        else await new Promise((resolve) => setImmediate(resolve));
      }
      await killed;
      assert.equal((await app.exited).signal, 'SIGKILL', `seed ${seed}, round ${round}: killed, not ended`);
      for (const reply of await Promise.all(burst)) reply ? ++outcomes.answered : ++outcomes.cut;
      if (inFlightAtKill > 0) ++outcomes.killedWhileSaving;

      const found = await stores(home);
      assert.deepEqual(await damagedStores(found), [], `seed ${seed}, round ${round}: stores that fail to load`);
      assert.deepEqual(found.rejected, [], `seed ${seed}, round ${round}: copies set aside`);
      outcomes.temporaryLeft = found.temporary.length;
    }
    await app.stop();
    const found = await stores(home);
    const candleRequests = standin.records().requests.filter((r) => String(r.body).includes('candleSnapshot'));
    assert.ok(candleRequests.length > 0, 'candles were fetched into the history database');
    assert.deepEqual(found.rejected, []);
    const left = found.temporary.map((file) => path.relative(home.root, file));
    console.log(`seed ${seed}: ${kills} kills; ${JSON.stringify(outcomes)}; stores ${found.json.length + found.databases.length}; left ${left}`);
  });
});

// Bytes left on a filesystem.
function freeBytes(folder) {
  const [, available] = execFileSync('df', ['--output=avail', '-B1', folder], { encoding: 'utf8' }).trim().split('\n');
  return Number(available);
}

// Writes a file that takes all the space left, and answers it so that it can be removed.
async function fill(folder) {
  const filler = path.join(folder, 'filler');
  const handle = await open(filler, 'w');
  const block = Buffer.alloc(1 << 16, 1);
  try {
    for (;;) await handle.write(block);
  } catch (error) {
    if (error.code !== 'ENOSPC') throw error;
  } finally {
    await handle.close();
  }
  // Metadata takes from the same pool on tmpfs: a few small writes more use up the rest.
  for (let i = 0; ; ++i) {
    try {
      const tail = await open(`${filler}-${i}`, 'w');
      try {
        await tail.write(Buffer.alloc(512, 1));
      } finally {
        await tail.close();
      }
    } catch {
      break;
    }
  }
  return filler;
}

describe('a full disk', { timeout: 180_000 }, () => {
  let home;
  let mount;
  let mounted = false;
  let app;
  let socket;

  before(async () => {
    home = await isolatedHome();
    mount = path.join(home.root, 'disk');
    await mkdir(mount, { mode: 0o700 });
    try {
      execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=8m,mode=0700', 'tmpfs', mount], { stdio: 'pipe' });
      mounted = true;
    } catch {
      // Without the right to mount, the part is skipped below.
    }
    home.env.XDG_DATA_HOME = path.join(mount, 'data');
    home.env.XDG_CONFIG_HOME = path.join(mount, 'config');
    for (const folder of [home.env.XDG_DATA_HOME, home.env.XDG_CONFIG_HOME]) await mkdir(folder, { recursive: true, mode: 0o700 });
  });
  after(async () => {
    await app?.stop();
    if (mounted) execFileSync('umount', ['-l', mount]);
    await home?.cleanup();
  });

  test('a save that finds no space is reported, keeps the old files and goes through once space returns', async (t) => {
    if (!mounted) return t.skip('mounting a tmpfs is not allowed here');
    const send = (request) => rpc(socket, request);
    const command = commandThrough((request) => send(request));
    ({ app, socket } = await startListening(home));
    await command('LAYOUT SAVEAS Before');
    await command('WATCH ADD TSLA');
    await send({ method: 'set_field', field: 'crypto.subaccount', value: '3' });
    // Everything written so far is what must survive the full disk.
    const { dataDirectory, preferencesFolder } = appPaths(home);
    const keptFiles = async () => {
      const entries = { ...(await snapshot(dataDirectory)), ...(await snapshot(preferencesFolder)) };
      // A database's log and shared index change under any open connection; the integrity
      // check below speaks for them.
      const kept = Object.entries(entries).filter(([name, entry]) => entry.type === 'file' && !/-(wal|shm)$/.test(name));
      return Object.fromEntries(kept.map(([name, entry]) => [name, entry.digest]));
    };
    await waitFor(async () => existsSync(appPaths(home).preferences), { what: 'the preferences file' });
    // The disclosure store is created on the first tick after the window is shown, not before the
    // first reply; it too is among what must survive.
    await waitFor(async () => existsSync(path.join(dataDirectory, 'congress.sqlite3')), { what: 'the disclosure store' });

    // Each kind of save on a full disk in turn, with space back in between, so that what one
    // reports cannot stand in for another.
    const failures = {};
    const saving = {
      workspace: () => send({ method: 'command', command: 'SPLIT RIGHT' }),
      layout: () => send({ method: 'command', command: 'LAYOUT SAVEAS During' }),
      preferences: () => send({ method: 'command', command: 'THEME NEXT' }),
      watchlist: () => send({ method: 'command', command: 'WATCH REMOVE MSFT' }),
      crypto: () => send({ method: 'set_field', field: 'crypto.subaccount', value: '4' }),
      // A timeframe not shown yet: its sample bars go into the history database.
      history: () => send({ method: 'command', command: '1W' }),
    };
    for (const [kind, save] of Object.entries(saving)) {
      const before = await keptFiles();
      await fill(mount);
      assert.ok(freeBytes(mount) < 4096, 'the disk is full');
      const reply = await save();
      const state = await send({ method: 'state' });
      failures[kind] = state?.status_error ? state.status : reply?.ok === false ? reply.error : null;
      assert.deepEqual(await keptFiles(), before, `${kind}: the files are as they were`);
      assert.deepEqual((await stores(home)).temporary, [], `${kind}: no temporary file is left`);
      for (const name of await readdir(mount)) if (name.startsWith('filler')) await rm(path.join(mount, name));
      // The next save goes through and clears the notice.
      await command('ESC');
      const cleared = await send({ method: 'state' });
      assert.equal(cleared.status_error, false, `${kind}: after space returned: ${cleared.status}`);
      assert.deepEqual(await damagedStores(await stores(home)), [], `${kind}: stores that fail to load`);
    }
    console.log(`full disk: ${JSON.stringify(failures)}`);
    assert.deepEqual(Object.entries(failures).filter(([, reported]) => !reported).map(([kind]) => kind), [], `unreported: ${JSON.stringify(failures)}`);

    // Space returns: the next saves go through, and a restart shows them.
    await command('LAYOUT SAVEAS After');
    await command('WATCH REMOVE NVDA');
    const state = await send({ method: 'state' });
    assert.equal(state.status_error, false, state.status);
    const workspace = (await send({ method: 'workspace' })).workspace;
    await app.stop();
    ({ app, socket } = await startListening(home));
    assert.deepEqual((await send({ method: 'workspace' })).workspace, workspace);
    const { watchlist } = await send({ method: 'state' });
    assert.ok(watchlist.includes('TSLA') && !watchlist.includes('NVDA'), `the watchlist after the restart: ${watchlist}`);
    const found = await stores(home);
    assert.deepEqual(await damagedStores(found), []);
    assert.deepEqual(found.rejected, []);
  });
});

// The application under test: starting `qiv` offline on the test's display, where it keeps its
// files in a throw-away home, and snapshots of a folder tree to prove what a run changed.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { lstat, mkdir, readdir, readFile, utimes, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { desktopEnv, start } from './programs.js';

export const banner = /^qiv · Dral 0\.17 · native \S+ kesto · offline sample data$/;
export const rpcReady = /^qiv rpc-ready: (.+)$/;
export const windowReady = /^qiv ready: window (\d+)x(\d+); panels=(solid|solid \(reduced transparency\)); chart=\S+$/;

// Where a home's files live: the data directory, the preferences file of the default suite and
// the socket under the runtime directory.
export function appPaths(home) {
  const preferencesFolder = path.join(home.env.XDG_CONFIG_HOME, 'qiv');
  return {
    dataDirectory: path.join(home.env.XDG_DATA_HOME, 'qiv-dral'),
    preferencesFolder,
    preferences: path.join(preferencesFolder, 'ozz.qiv.dral-kesto.preferences.json'),
    runtimeDirectory: path.join(home.env.XDG_RUNTIME_DIR, 'qiv-dral-kesto'),
    socket: path.join(home.env.XDG_RUNTIME_DIR, 'qiv-dral-kesto', 'rpc.sock'),
  };
}

// The crypto state an earlier run leaves behind. Without any the program takes the run for its
// first and opens the portfolio pane beside the default workspace.
const earlierRunState = '{"version":1,"scopes":[{},{},{},{}]}';

function seedEarlierRun(home) {
  const { dataDirectory } = appPaths(home);
  const file = path.join(dataDirectory, 'crypto-v1.json');
  if (existsSync(file)) return;
  mkdirSync(dataDirectory, { recursive: true, mode: 0o700 });
  writeFileSync(file, earlierRunState, { mode: 0o600 });
}

// Starts qiv offline with the home's variables, the desktop's and `env`; as after an earlier run
// unless `firstRun` is set.
export function startApp(home, { env = {}, cwd, firstRun = false } = {}) {
  if (!firstRun && !env.QIV_KESTO_DATA_DIR) seedEarlierRun(home);
  return start('qiv', { env: { ...home.env, ...desktopEnv(), QIV_KESTO_OFFLINE: '1', ...env }, cwd });
}

// Starts qiv and waits until its window is up and its agent socket listens; resolves with the
// program and the socket path it printed.
export async function startListening(home, options) {
  const app = startApp(home, options);
  try {
    const [, socket] = await app.stderrLine(rpcReady);
    await app.stderrLine(windowReady);
    return { app, socket };
  } catch (error) {
    await app.stop();
    throw error;
  }
}

// Writes the preferences file of the default suite with `values`, as a previous run would have.
export async function writePreferences(home, values) {
  const { preferencesFolder, preferences } = appPaths(home);
  await mkdir(preferencesFolder, { recursive: true, mode: 0o700 });
  await writeFile(preferences, JSON.stringify({ version: 1, values }), { mode: 0o600 });
}

// An hour back, so that a rewrite within the same second still shows as a changed mtime.
export async function ageFile(file) {
  const then = new Date(Date.now() - 3_600_000);
  await utimes(file, then, then);
}

// `root` (as ".") and every entry under it by relative path: its type, mode, mtime and, for a
// file, a digest of its bytes. Symbolic links are described, not followed.
export async function snapshot(root) {
  const entries = {};
  const visit = async (full) => {
    const info = await lstat(full);
    const name = path.relative(root, full) || '.';
    const entry = { mode: (info.mode & 0o7777).toString(8), mtimeMs: info.mtimeMs };
    if (info.isDirectory()) {
      entries[name] = { type: 'directory', ...entry };
      for (const child of (await readdir(full)).sort()) await visit(path.join(full, child));
    } else if (info.isFile()) {
      entries[name] = { type: 'file', ...entry, digest: createHash('sha256').update(await readFile(full)).digest('hex') };
    } else {
      entries[name] = { type: info.isSymbolicLink() ? 'link' : info.isSocket() ? 'socket' : 'other', ...entry };
    }
  };
  await visit(root);
  return entries;
}

// Entries of a snapshot that are not owner-only: directories other than 0700, files other than
// 0600, and anything that is neither.
export function notOwnerOnly(entries) {
  const wanted = { directory: '700', file: '600' };
  return Object.entries(entries)
    .filter(([, entry]) => wanted[entry.type] !== entry.mode)
    .map(([name, entry]) => `${name} (${entry.type} ${entry.mode})`);
}

// Runs one query on a home's disclosure database with the sqlite3 tool, waiting out the program's
// own writes, and answers its output.
export function congressSql(home, query) {
  const database = path.join(appPaths(home).dataDirectory, 'congress.sqlite3');
  return execFileSync('sqlite3', ['-cmd', '.timeout 5000', database, query], { encoding: 'utf8' }).trim();
}

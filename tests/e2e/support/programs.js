// Starting the built programs for end-to-end tests: where the binaries are, a throw-away home
// with its XDG folders, and line-by-line reading of a program's output.
import { spawn } from 'node:child_process';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const repositoryRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

// QIV_BIN_DIR names the folder of the built programs; relative to the working directory when
// given, the release build otherwise.
export const binDir = process.env.QIV_BIN_DIR
  ? path.resolve(process.env.QIV_BIN_DIR)
  : path.join(repositoryRoot, 'build/release/bin');

export function programPath(name) {
  return path.join(binDir, name);
}

// A fresh home. `env` holds only its own variables, so that nothing of the caller's desktop
// session (sockets, settings, keys) reaches the program under test.
export async function isolatedHome() {
  const root = await mkdtemp(path.join(tmpdir(), 'qiv-e2e-'));
  const home = path.join(root, 'home');
  const env = {
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_RUNTIME_DIR: path.join(root, 'run'),
    TMPDIR: path.join(root, 'tmp'),
  };
  for (const dir of Object.values(env)) await mkdir(dir, { recursive: true, mode: 0o700 });
  return {
    root,
    env,
    cleanup: () => rm(root, { recursive: true, force: true }),
  };
}

// Starts `name` from the bin folder with exactly `env` plus PATH. `exited` resolves to
// { code, signal }; `lines` yields standard output line by line.
export function start(name, { env, args = [] } = {}) {
  const child = spawn(programPath(name), args, {
    env: { PATH: process.env.PATH, ...env },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const exited = new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('close', (code, signal) => resolve({ code, signal }));
  });
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  const lines = createInterface({ input: child.stdout, crlfDelay: Infinity })[Symbol.asyncIterator]();
  return {
    child,
    exited,
    stderr: () => stderr,
    // The next line of standard output, or null at its end.
    nextLine: async () => {
      const { value, done } = await lines.next();
      return done ? null : value;
    },
  };
}

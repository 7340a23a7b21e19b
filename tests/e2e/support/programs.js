// Starting the built programs for end-to-end tests: where the binaries are, a throw-away home
// with its XDG folders, line-by-line reading of a program's output, and waiting for conditions.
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

// The variables that reach the test's own display and D-Bus session, for programs that open
// windows or use the keyring.
export function desktopEnv() {
  const names = ['DISPLAY', 'XAUTHORITY', 'DBUS_SESSION_BUS_ADDRESS'];
  return Object.fromEntries(names.filter((name) => process.env[name]).map((name) => [name, process.env[name]]));
}

// Resolves with the first truthy result of `check`, asked again every `intervalMs` until
// `timeoutMs` has passed; then rejects, naming `what` (a text, or a function giving one).
export async function waitFor(check, { what = 'a condition', timeoutMs = 10_000, intervalMs = 25 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const result = await check();
    if (result) return result;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${typeof what === 'function' ? what() : what}`);
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
}

// The sanitizer build's options, when the run sets them: the leaks that system libraries keep
// are suppressed, and the checks report as in the unit tests.
function sanitizerEnv() {
  const names = ['ASAN_OPTIONS', 'LSAN_OPTIONS', 'UBSAN_OPTIONS'];
  return Object.fromEntries(names.filter((name) => process.env[name]).map((name) => [name, process.env[name]]));
}

// Starts `name` from the bin folder with exactly `env` plus PATH (and the sanitizer options).
// `exited` resolves to { code, signal }; `lines` yields standard output line by line.
export function start(name, { env, args = [], cwd } = {}) {
  const child = spawn(programPath(name), args, {
    env: { PATH: process.env.PATH, ...sanitizerEnv(), ...env },
    stdio: ['pipe', 'pipe', 'pipe'],
    cwd,
  });
  let closed = false;
  const exited = new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('close', (code, signal) => {
      closed = true;
      resolve({ code, signal });
    });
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
    // The first complete line of standard error that matches `pattern`, as a match; rejects when
    // the program ends first or `timeoutMs` passes.
    stderrLine: (pattern, { timeoutMs = 10_000 } = {}) =>
      waitFor(
        () => {
          const lines = stderr.split('\n').slice(0, -1);
          const found = lines.map((line) => line.match(pattern)).find(Boolean);
          if (found) return found;
          if (closed) throw new Error(`exited without a line matching ${pattern}; standard error:\n${stderr}`);
          return null;
        },
        { what: () => `a line matching ${pattern}; standard error so far:\n${stderr}`, timeoutMs },
      ),
    // Asks the program to quit (SIGTERM to its pid) and resolves with its exit.
    stop: () => {
      if (!closed) child.kill('SIGTERM');
      return exited;
    },
    // The next line of standard output, or null at its end.
    nextLine: async () => {
      const { value, done } = await lines.next();
      return done ? null : value;
    },
  };
}

// A seeded source of numbers in [0, 1) (mulberry32): small, repeatable and good enough to pick
// operations and moments; the same seed gives the same run.
export function seededRandom(state) {
  return () => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Start-up refuses an unsafe data directory and a registry file it cannot read: status 1, the
// error's name on standard error, and every file as it was.
import assert from 'node:assert/strict';
import { chmod, mkdir, symlink, writeFile } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { describe, test } from 'node:test';

import { ageFile, appPaths, snapshot, startApp, writePreferences } from './support/app.js';
import { isolatedHome } from './support/programs.js';

// Each case prepares `root` and returns the data directory to name in QIV_KESTO_DATA_DIR.
const directory = (mode) => async (root) => {
  const dir = path.join(root, 'data');
  await mkdir(dir, { mode });
  await chmod(dir, mode);
  await writeFile(path.join(dir, 'registry.json'), '{"version":1,"symbols":[]}', { mode: 0o600 });
  await ageFile(path.join(dir, 'registry.json'));
  return dir;
};
const withRegistry = (make) => async (root) => {
  const dir = path.join(root, 'data');
  await mkdir(dir, { mode: 0o700 });
  await make(path.join(dir, 'registry.json'), root);
  return dir;
};
const registryText = (text) => withRegistry(async (file) => {
  await writeFile(file, text, { mode: 0o600 });
  await ageFile(file);
});

const cases = [
  ['a relative data directory', 'DataDirectoryUnavailable', async () => 'relative/data'],
  ['a symbolic link to a directory', 'DataDirectoryUnavailable', async (root) => {
    const target = await directory(0o700)(root);
    await symlink(target, path.join(root, 'link'));
    return path.join(root, 'link');
  }],
  ['a directory open to its group', 'DataDirectoryUnavailable', directory(0o750)],
  ['a directory open to others', 'DataDirectoryUnavailable', directory(0o701)],
  ['a file in its place', 'DataDirectoryUnavailable', async (root) => {
    const file = path.join(root, 'data');
    await writeFile(file, 'not a directory', { mode: 0o600 });
    await ageFile(file);
    return file;
  }],
  ['a registry that is not JSON', 'SyntaxError', registryText('{"version":1,"symbols":[}')],
  ['a registry of another version', 'InvalidRegistry', registryText('{"version":2,"symbols":[]}')],
  ['a registry folder', 'NotRegularFile', withRegistry((file) => mkdir(file, { mode: 0o700 }))],
  ['a registry pipe', 'NotRegularFile', withRegistry(async (file) => execFileSync('mkfifo', ['-m', '600', file]))],
  ['a registry link', 'FileOpen', withRegistry(async (file, root) => {
    await writeFile(path.join(root, 'elsewhere.json'), '{"version":1,"symbols":[]}', { mode: 0o600 });
    await symlink(path.join(root, 'elsewhere.json'), file);
  })],
];

// What a failed start may leave: the locks it takes on the data directory and the preferences
// suite before reading either, and with them the folders' times. Every other file is compared whole.
function withoutLocks(entries) {
  return Object.fromEntries(
    Object.entries(entries)
      .filter(([name]) => !name.endsWith('.lock'))
      .map(([name, entry]) => [name, entry.type === 'directory' ? { ...entry, mtimeMs: undefined } : entry]),
  );
}

describe('qiv start-up failures', { timeout: 60_000 }, () => {
  test('end with status 1 and the error name, and change no file', async () => {
    for (const [what, error, prepare] of cases) {
      const home = await isolatedHome();
      try {
        // A previous run's preferences, which a failed start must leave alone.
        await writePreferences(home, { darkTheme: true, 'user.workspace': '{"selected":1}' });
        await ageFile(appPaths(home).preferences);
        const cwd = path.join(home.root, 'cwd');
        await mkdir(cwd, { mode: 0o700 });
        const dataDir = await prepare(home.root);
        const before = await snapshot(home.root);

        const app = startApp(home, { cwd, env: { QIV_KESTO_DATA_DIR: dataDir, QIV_KESTO_SMOKE_SECS: '1' } });
        assert.deepEqual(await app.exited, { code: 1, signal: null }, what);
        assert.equal(app.stderr(), `error: ${error}\n`, what);
        assert.deepEqual(withoutLocks(await snapshot(home.root)), withoutLocks(before), what);
      } finally {
        await home.cleanup();
      }
    }
  });
});

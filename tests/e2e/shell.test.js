// The application's own start and end: a timed smoke run, the files it leaves behind, and
// quitting on SIGTERM.
import assert from 'node:assert/strict';
import { access } from 'node:fs/promises';
import { describe, test } from 'node:test';

import { appPaths, banner, notOwnerOnly, rpcReady, snapshot, startApp, startListening, windowReady } from './support/app.js';
import { isolatedHome } from './support/programs.js';

const smokeLines = ['qiv smoke-resize: compact 1180x760', 'qiv smoke-resize: restored 1440x940'];
const ignoring = 'Ignoring QIV_KESTO_SMOKE_SECS: expected an integer from 1 to 600.';

async function exists(file) {
  return access(file).then(() => true, () => false);
}

describe('qiv shell', { timeout: 30_000 }, () => {
  test('a one-second smoke run resizes, quits with 0 and leaves only owner-only files', async () => {
    const home = await isolatedHome();
    try {
      const paths = appPaths(home);
      const app = startApp(home, { env: { QIV_KESTO_SMOKE_SECS: '1' } });
      assert.deepEqual(await app.exited, { code: 0, signal: null });

      const lines = app.stderr().split('\n');
      assert.equal(lines.pop(), '', 'ends with a line feed');
      assert.match(lines[0], banner);
      assert.deepEqual(lines[1].match(rpcReady)?.[1], paths.socket, lines[1]);
      assert.deepEqual(lines[2].match(windowReady)?.slice(1, 3), ['1440', '940'], lines[2]);
      assert.deepEqual(lines.slice(3), smokeLines);

      const data = await snapshot(paths.dataDirectory);
      assert.equal(data['registry.json']?.type, 'file');
      const preferences = await snapshot(paths.preferencesFolder);
      // The suite, and the lock that keeps a second qiv off it.
      assert.deepEqual(Object.keys(preferences), ['.', 'ozz.qiv.dral-kesto.preferences.json', 'ozz.qiv.dral-kesto.preferences.json.lock']);
      for (const folder of [data, preferences, await snapshot(paths.runtimeDirectory)]) {
        assert.deepEqual(notOwnerOnly(folder), []);
      }

      const sockets = Object.entries(await snapshot(home.root)).filter(([, entry]) => entry.type === 'socket');
      assert.deepEqual(sockets, []);
    } finally {
      await home.cleanup();
    }
  });

  test('ignores a smoke value that is not a whole number of seconds from 1 to 600', async () => {
    const home = await isolatedHome();
    try {
      for (const value of ['0', '601', '5s', ' ', '1.5']) {
        const { app, socket } = await startListening(home, { env: { QIV_KESTO_SMOKE_SECS: value } });
        assert.deepEqual(await app.stop(), { code: 0, signal: null }, value);
        const lines = app.stderr().split('\n');
        assert.ok(lines.includes(ignoring), `${JSON.stringify(value)}: ${app.stderr()}`);
        assert.ok(!app.stderr().includes('smoke-resize'), value);
        assert.equal(await exists(socket), false, `${value}: the socket is removed on quitting`);
      }
    } finally {
      await home.cleanup();
    }
  });
});

// The application's agent socket as a raw client sees it: one reply line per connection, the
// listener's limits and error objects, and a window that stays responsive while clients misbehave.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { lstat, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { assertListenerError, connect, exchange } from './support/agent_socket.js';
import { appPaths, snapshot, startApp, startListening, windowReady } from './support/app.js';
import { display } from './support/desktop.js';
import { isolatedHome, waitFor } from './support/programs.js';

const MiB = 1024 * 1024;
const requestDeadlineMs = 5000;
const timedOut = 'Expected newline-terminated JSON within five seconds';
const failure = (error) => `{"ok":false,"error":"${error}"}\n`;
// A request the core answers at once; no method of that name exists.
const probe = '{"method":"probe"}\n';

// A request of exactly `bytes` bytes, its line feed included.
function paddedRequest(bytes) {
  const frame = '{"method":"probe","pad":""}\n';
  return `${frame.slice(0, -3)}${'x'.repeat(bytes - frame.length)}"}\n`;
}

describe('qiv agent socket', { timeout: 60_000 }, () => {
  let home;
  let app;
  let socket;
  before(async () => {
    home = await isolatedHome();
    ({ app, socket } = await startListening(home));
  });
  after(async () => {
    if (app) assert.deepEqual(await app.stop(), { code: 0, signal: null });
    await home?.cleanup();
  });

  test('answers requests the core cannot take with its error replies', async () => {
    const cases = [
      ['\n', 'MalformedJSON'],
      ['{\n', 'MalformedJSON'],
      ['{"method":"probe"} x\n', 'MalformedJSON'],
      ['\xff\n', 'MalformedJSON'],
      ['[]\n', 'ExpectedObject'],
      ['{}\n', 'MissingArgument'],
      ['{"method":42}\n', 'ExpectedString'],
      [probe, 'UnknownMethod'],
      ['{"method":"probe"}\r\n', 'UnknownMethod'],
    ];
    for (const [request, error] of cases) {
      assert.equal(await exchange(socket, Buffer.from(request, 'latin1')), failure(error), JSON.stringify(request));
    }
  });

  test('answers the first line of a connection only, however it arrives', async () => {
    assert.equal(await exchange(socket, `[]\n${probe}`), failure('ExpectedObject'));
    const client = await connect(socket);
    await client.send('{"meth');
    await client.send(`od":42}\n${probe}`);
    assert.equal((await client.reply).text, failure('ExpectedString'));
  });

  test('takes a request of 1 MiB with its line feed and refuses one byte more', async () => {
    assert.equal(await exchange(socket, paddedRequest(MiB)), failure('UnknownMethod'));
    assertListenerError(await exchange(socket, paddedRequest(MiB + 1)), 'Request exceeds 1 MiB');
    // Refused as soon as the limit is passed, without waiting for a line feed.
    assertListenerError(await exchange(socket, 'x'.repeat(MiB + 1)), 'Request exceeds 1 MiB');
  });

  test('answers a client that ends its request without a line feed', async () => {
    for (const partial of ['', '{"method":"probe"}']) {
      const client = await connect(socket);
      await client.send(partial);
      client.finish();
      const { text, closedAfterMs } = await client.reply;
      assertListenerError(text, timedOut);
      assert.ok(closedAfterMs < requestDeadlineMs, `answered after ${closedAfterMs} ms`);
    }
  });

  test('times out a silent client while others are served and the window moves', async () => {
    const silent = await connect(socket);
    await silent.send('{"method":');

    assert.equal(await exchange(socket, probe), failure('UnknownMethod'));
    const screen = display();
    const window = await screen.windowOf(app.child.pid);
    await screen.xdotool('windowactivate', '--sync', window);
    assert.equal((await screen.xdotool('getactivewindow')).trim(), window);
    await screen.xdotool('windowsize', '--sync', window, 1200, 800);
    const { width, height } = await screen.geometry(window);
    assert.deepEqual([width, height], [1200, 800]);
    assert.equal(await exchange(socket, probe), failure('UnknownMethod'));
    assert.equal(silent.received(), '', 'the silent client is still waiting');

    const { text, closedAfterMs } = await silent.reply;
    assertListenerError(text, timedOut);
    assert.ok(closedAfterMs >= requestDeadlineMs - 100, `answered after ${closedAfterMs} ms`);
  });

  test('closes a fifth concurrent connection without a reply', async () => {
    const held = [];
    for (let i = 0; i < 4; ++i) held.push(await connect(socket));
    const fifth = await connect(socket);
    await fifth.send(probe);
    assert.equal((await fifth.reply).text, '');
    assert.deepEqual(held.map((client) => client.received()), ['', '', '', ''], 'the four are still held');

    for (const client of held) assertListenerError((await client.reply).text, timedOut);
    // Their slots come free as their workers finish.
    await waitFor(async () => (await exchange(socket, probe)) === failure('UnknownMethod'), {
      what: 'a free slot after the held connections timed out',
    });
  });
});

describe('qiv agent socket start-up', { timeout: 60_000 }, () => {
  const unavailable = (why) => new RegExp(`^qiv rpc unavailable: ${why}$`);

  test('replaces a stale socket of its own user', async () => {
    const home = await isolatedHome();
    try {
      const { socket } = appPaths(home);
      await mkdir(path.dirname(socket), { mode: 0o700 });
      // A listener that ended without removing its socket file, as after a crash.
      execFileSync(process.execPath, ['-e', `require('node:net').createServer().listen(process.argv[1], () => process.exit(0))`, socket]);
      assert.equal((await lstat(socket)).isSocket(), true);
      const { app } = await startListening(home);
      assert.equal(await exchange(socket, probe), failure('UnknownMethod'));
      assert.deepEqual(await app.stop(), { code: 0, signal: null });
    } finally {
      await home.cleanup();
    }
  });

  test('leaves a foreign file, a long path and another instance alone and runs without a socket', async () => {
    const home = await isolatedHome();
    const first = await startListening(home);
    try {
      const foreign = path.join(home.root, 'foreign', 'rpc.sock');
      await mkdir(path.dirname(foreign), { mode: 0o700 });
      await writeFile(foreign, 'not a socket');
      // Each of these runs on files of its own: only the listener is shared with the first.
      const cases = [
        ['another instance', {}, unavailable('another application instance owns the listener')],
        ['a regular file at the path', { QIV_KESTO_SOCKET: foreign }, unavailable('refusing to replace foreign file')],
        ['a path of 104 bytes', { QIV_KESTO_SOCKET: path.join(home.root, 'x'.repeat(103 - home.root.length)) }, unavailable('socket path too long')],
      ];
      for (const [index, [what, env, line]] of cases.entries()) {
        const own = { QIV_KESTO_DATA_DIR: path.join(home.root, `data-${index}`), QIV_KESTO_PREFS_SUITE: `suite-${index}` };
        const app = startApp(home, { env: { ...own, ...env } });
        try {
          await app.stderrLine(line);
          await app.stderrLine(windowReady);
        } finally {
          assert.deepEqual(await app.stop(), { code: 0, signal: null }, what);
        }
        assert.ok(!app.stderr().includes('rpc-ready'), what);
      }
      assert.equal(await readFile(foreign, 'utf8'), 'not a socket');
      assert.equal(await exchange(first.socket, probe), failure('UnknownMethod'), 'the first instance still answers');
    } finally {
      await first.app.stop();
      await home.cleanup();
    }
  });

  test('a second qiv on the files of a running one ends at once and touches none of them', async () => {
    const home = await isolatedHome();
    const { dataDirectory, preferencesFolder, preferences } = appPaths(home);
    const first = await startListening(home);
    try {
      // The first instance writes what it stored at launch once its first frame is on screen.
      await waitFor(async () => (await lstat(preferences).catch(() => null))?.isFile(), {
        what: "the first instance's preferences file",
      });
      const before = { data: await snapshot(dataDirectory), preferences: await snapshot(preferencesFolder) };
      const cases = [
        ['the same files', {}, 'DataDirectoryInUse', dataDirectory],
        ['the same data directory, another suite', { QIV_KESTO_PREFS_SUITE: 'other' }, 'DataDirectoryInUse', dataDirectory],
        ['the same suite, another data directory', { QIV_KESTO_DATA_DIR: path.join(home.root, 'other-data') }, 'PreferencesInUse',
          path.join(preferencesFolder, 'ozz.qiv.dral-kesto.preferences.json')],
      ];
      for (const [what, env, error, inUse] of cases) {
        const second = startApp(home, { env, firstRun: true });
        assert.deepEqual(await second.exited, { code: 1, signal: null }, what);
        assert.equal(second.stderr(), `qiv: ${inUse} is in use by another running qiv\nerror: ${error}\n`, what);
      }
      assert.deepEqual({ data: await snapshot(dataDirectory), preferences: await snapshot(preferencesFolder) }, before);
      assert.equal(await exchange(first.socket, probe), failure('UnknownMethod'), 'the first instance still answers');

      // A lock left by a killed process does not block the next start.
      first.app.child.kill('SIGKILL');
      await first.app.exited;
      const next = await startListening(home);
      assert.deepEqual(await next.app.stop(), { code: 0, signal: null });
    } finally {
      await first.app.stop();
      await home.cleanup();
    }
  });
});

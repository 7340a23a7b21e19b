// A raw client of the application's agent socket: one connection, the bytes it was sent, and
// everything the application wrote back before it closed the connection.
import assert from 'node:assert/strict';
import net from 'node:net';

// Opens a connection and resolves once it is established. `reply` resolves, when the application
// has closed the connection, with { text, closedAfterMs }; write errors (a peer that closed
// first) are recorded in `writeError`, not thrown.
export function connect(socketPath) {
  return new Promise((resolve, reject) => {
    const socket = net.createConnection(socketPath);
    const startedAt = Date.now();
    const chunks = [];
    const client = {
      socket,
      writeError: null,
      received: () => Buffer.concat(chunks).toString('utf8'),
      // Resolves once the bytes are handed to the system.
      send: (bytes) => new Promise((done) => socket.write(bytes, () => done())),
      // Closes the writing half: the application sees the end of the request.
      finish: () => socket.end(),
      reply: new Promise((settle) => {
        socket.on('data', (chunk) => chunks.push(chunk));
        socket.once('close', () => settle({ text: client.received(), closedAfterMs: Date.now() - startedAt }));
      }),
    };
    socket.once('connect', () => {
      socket.removeListener('error', reject);
      socket.on('error', (error) => {
        client.writeError ??= error.code;
      });
      resolve(client);
    });
    socket.once('error', reject);
  });
}

// Sends `bytes` on a new connection and resolves with the reply text.
export async function exchange(socketPath, bytes) {
  const client = await connect(socketPath);
  await client.send(bytes);
  return (await client.reply).text;
}

// Asserts that `text` is the listener's own error object for `message`: one compact JSON line,
// in either order of its two members.
export function assertListenerError(text, message) {
  assert.match(text, /^[^\n]*\n$/, 'one line');
  const line = text.slice(0, -1);
  assert.deepEqual(JSON.parse(line), { error: { code: -32700, message } });
  assert.equal(JSON.stringify(JSON.parse(line)), line, 'compact');
}

// A `command(text)` that sends the command through `send` (one request object in, its parsed
// reply out), asserts the program took it and resolves with the reply.
export function commandThrough(send) {
  return async (text) => {
    const reply = await send({ method: 'command', command: text });
    assert.equal(reply?.ok, true, `${text}: ${JSON.stringify(reply)}`);
    return reply;
  };
}

// A stand-in for the application's agent socket: a Unix-socket listener that records each
// request line and answers it with one reply line, then closes the connection, as the
// application's listener does.
import { mkdir } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';

export const defaultSocket = 'qiv-dral-kesto/rpc.sock';

// `respond` takes the request text without its newline and returns the reply text; the newline
// is added here. `requests` collects the request lines as received, newline included.
export async function startFakeApp(socketPath, respond) {
  await mkdir(path.dirname(socketPath), { recursive: true, mode: 0o700 });
  const requests = [];
  const server = net.createServer((connection) => {
    let received = Buffer.alloc(0);
    connection.on('error', () => {});
    connection.on('data', (chunk) => {
      if (received === null) return; // answered: later bytes are ignored
      received = Buffer.concat([received, chunk]);
      const end = received.indexOf(0x0a);
      if (end < 0) return;
      const line = received.subarray(0, end + 1).toString('utf8');
      received = null;
      requests.push(line);
      connection.end(`${respond(line.slice(0, -1))}\n`);
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(socketPath, resolve);
  });
  return {
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

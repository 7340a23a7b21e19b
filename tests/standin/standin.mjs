// A stand-in for the outside services, on loopback only. It is an HTTP proxy that answers
// CONNECT for any host and ends the TLS itself with a throw-away certificate for that host, then
// speaks HTTP and WebSocket with the routes of the loaded route sets (see routes.mjs). Pointing a
// program at it with `https_proxy=http://127.0.0.1:PROXY` and `SSL_CERT_FILE=CA` makes it reach
// the stand-in exactly as it would the real hosts. A second port speaks TLS directly (for a host
// named in `no_proxy`), and a plain-HTTP control port gives what was received:
//
//   GET  /records  {"connects":[...], "tls":[...], "requests":[...], "websockets":[...]}
//   POST /reset    forgets every record
//
// Run as a program, it takes the names of route sets as arguments, prints one JSON line
// {"proxy":P,"direct":D,"control":C,"ca":FILE} when ready, and stops when its standard input
// ends or on SIGTERM, removing its certificates.
import { once } from 'node:events';
import http from 'node:http';
import { createRequire } from 'node:module';
import tls from 'node:tls';
import { fileURLToPath, pathToFileURL } from 'node:url';
import path from 'node:path';

import { makeCertificates, untrustedHost } from './certificates.mjs';
import { findHttpRoute, findWebSocketRoute, hostsOf, send } from './routes.mjs';

// `ws` is locked with the end-to-end tests' packages.
const requireFromE2e = createRequire(new URL('../e2e/package.json', import.meta.url));
const { WebSocketServer } = requireFromE2e('ws');

const here = path.dirname(fileURLToPath(import.meta.url));
const loopback = '127.0.0.1';
// What a record keeps of a request body; its length is kept whole.
const recordedBodyBytes = 65536;

function emptyRecords() {
  return { connects: [], tls: [], requests: [], websockets: [] };
}

async function loadRoutes(routeSets) {
  const routes = [];
  for (const name of routeSets) {
    if (!/^[a-z_]+$/.test(name)) throw new Error(`bad route set name: ${name}`);
    const module = await import(pathToFileURL(path.join(here, 'routes', `${name}.mjs`)).href);
    routes.push(...module.default);
  }
  return routes;
}

function listen(server) {
  server.listen(0, loopback);
  return once(server, 'listening').then(() => server.address().port);
}

function readBody(request) {
  return new Promise((resolve) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => resolve(Buffer.concat(chunks)));
    request.on('error', () => resolve(Buffer.concat(chunks)));
  });
}

export async function startStandin({ routeSets = [] } = {}) {
  const routes = await loadRoutes(routeSets);
  const served = new Set([...hostsOf(routes), 'localhost', loopback]);
  const certificates = makeCertificates([...served]);
  const contexts = {
    served: tls.createSecureContext(certificates.served),
    other: tls.createSecureContext(certificates.other),
    untrusted: tls.createSecureContext(certificates.untrusted),
  };
  const contextFor = (name) => {
    if (name === untrustedHost) return contexts.untrusted;
    return served.has(name) ? contexts.served : contexts.other;
  };
  const tlsOptions = {
    ...certificates.served,
    ALPNProtocols: ['http/1.1'],
    SNICallback: (name, done) => done(null, contextFor(name)),
  };

  let records = emptyRecords();
  let connectionCount = 0;
  const sockets = new Set();
  const track = (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  };

  const webSockets = new WebSocketServer({ noServer: true });
  const inner = http.createServer();

  // Every TLS connection, through the proxy or direct, carries where it was meant to go.
  const adopt = (tlsSocket, target, { handshaken }) => {
    const entry = { id: ++connectionCount, host: target.host, via: target.via, servername: null, secure: false };
    records.tls.push(entry);
    tlsSocket.standin = { ...target, connection: entry.id };
    const secured = () => {
      entry.secure = true;
      entry.servername = tlsSocket.servername || null;
    };
    if (handshaken) secured();
    else tlsSocket.on('secure', secured);
    tlsSocket.on('error', () => {});
    track(tlsSocket);
    inner.emit('connection', tlsSocket);
  };

  inner.on('request', async (request, response) => {
    const target = request.socket.standin;
    const body = await readBody(request);
    const url = new URL(request.url, `https://${target.host}`);
    const record = {
      host: target.host,
      via: target.via,
      connection: target.connection,
      method: request.method,
      path: url.pathname,
      query: url.search,
      headers: request.headers,
      body: body.subarray(0, recordedBodyBytes).toString('utf8'),
      bodyLength: body.length,
    };
    records.requests.push(record);
    const found = findHttpRoute(routes, target.host, request.method, url.pathname);
    if (!found) {
      send(response, 404, 'no route');
      return;
    }
    try {
      await found.route.handle({ request, body, match: found.match, response, record });
    } catch (error) {
      if (!response.headersSent) send(response, 500, String(error));
    }
  });

  inner.on('upgrade', (request, socket, head) => {
    const target = socket.standin;
    const url = new URL(request.url, `https://${target.host}`);
    const record = { host: target.host, via: target.via, path: url.pathname, query: url.search, received: [], closed: null };
    records.websockets.push(record);
    const route = findWebSocketRoute(routes, target.host, url.pathname);
    if (!route) {
      socket.end('HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n');
      return;
    }
    if (route.upgrade) {
      route.upgrade({ request, socket, head, record });
      return;
    }
    webSockets.handleUpgrade(request, socket, head, (ws) => {
      ws.on('message', (data, binary) => record.received.push(binary ? { binary: data.length } : data.toString()));
      ws.on('close', (code, reason) => {
        record.closed = { code, reason: reason.toString() };
      });
      ws.on('error', () => {});
      route.connect({ socket: ws, request, record });
    });
  });

  const proxy = http.createServer((request, response) => send(response, 501, 'only CONNECT is served'));
  proxy.on('connect', (request, socket, head) => {
    track(socket);
    records.connects.push({ target: request.url });
    const [host, port] = [request.url.replace(/:\d+$/, ''), Number(request.url.match(/:(\d+)$/)?.[1] ?? 443)];
    socket.on('error', () => {});
    socket.write('HTTP/1.1 200 Connection Established\r\n\r\n');
    if (head.length > 0) socket.unshift(head);
    const tlsSocket = new tls.TLSSocket(socket, { isServer: true, ...tlsOptions });
    adopt(tlsSocket, { host: host.replace(/^\[|\]$/g, ''), port, via: 'proxy' }, { handshaken: false });
  });

  const direct = tls.createServer(tlsOptions);
  direct.on('secureConnection', (tlsSocket) => {
    const target = { host: tlsSocket.servername || loopback, port: direct.address().port, via: 'direct' };
    adopt(tlsSocket, target, { handshaken: true });
  });
  direct.on('tlsClientError', () => {});

  const control = http.createServer((request, response) => {
    if (request.method === 'GET' && request.url === '/records') {
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(JSON.stringify(records));
    } else if (request.method === 'POST' && request.url === '/reset') {
      records = emptyRecords();
      send(response, 204);
    } else {
      send(response, 404, 'no such control');
    }
  });

  const [proxyPort, directPort, controlPort] = await Promise.all([listen(proxy), listen(direct), listen(control)]);
  return {
    proxyPort,
    directPort,
    controlPort,
    caFile: certificates.caFile,
    records: () => records,
    reset: () => {
      records = emptyRecords();
    },
    close: async () => {
      for (const socket of sockets) socket.destroy();
      webSockets.close();
      await Promise.all([proxy, direct, control].map((server) => new Promise((done) => server.close(done))));
      certificates.remove();
    },
  };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const standin = await startStandin({ routeSets: process.argv.slice(2) });
  let stopping = false;
  const stop = async () => {
    if (stopping) return;
    stopping = true;
    await standin.close();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  process.stdin.on('end', stop);
  process.stdin.resume();
  const ready = { proxy: standin.proxyPort, direct: standin.directPort, control: standin.controlPort, ca: standin.caFile };
  process.stdout.write(`${JSON.stringify(ready)}\n`);
}

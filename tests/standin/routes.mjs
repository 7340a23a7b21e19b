// The route table of the stand-in, and the helpers route handlers use.
//
// How routes are added
// --------------------
// A route set is a module in routes/ whose default export is an array of routes. The stand-in
// loads the sets it is asked for by name (`node standin.mjs transport venue`, or
// `startStandin({ routeSets: ['transport'] })`), so sets for different tests may serve the same
// host without meeting. Every host a loaded route names gets a certificate from the stand-in's CA.
//
// An HTTP route:
//
//   { host: 'api.hyperliquid.xyz',          // a name, or an array of names
//     method: 'POST',                       // compared exactly
//     path: '/info',                        // the path without the query: a text, or a RegExp
//     handle({ request, body, match, response, record }) { ... } }
//
// `request` is Node's http.IncomingMessage, `body` the whole request body as a Buffer, `match`
// the RegExp match of the path (null for a text path), `response` Node's http.ServerResponse, and
// `record` the entry the stand-in keeps for this request (a handler may add fields to it). A
// handler answers with the helpers below or with `response` directly; it may also leave the
// request unanswered (a stall) or cut the connection (`drop`).
//
// A WebSocket route:
//
//   { host: 'api.hyperliquid.xyz', websocket: '/ws',
//     connect({ socket, request, record }) { socket.on('message', ...) } }
//
// `socket` is a `ws` WebSocket. The stand-in records every message the client sends and how the
// connection closed (`record.received`, `record.closed`), whatever the handler does.
//
// The first route that matches host, method and path answers; anything else gets 404. What was
// received is read back through the control port (GET /records, POST /reset): see standin.mjs.

// Answers with a status, a body (text or Buffer) and extra headers.
export function send(response, status, body = '', headers = {}) {
  const bytes = Buffer.isBuffer(body) ? body : Buffer.from(String(body));
  response.writeHead(status, { 'content-type': 'text/plain', 'content-length': bytes.length, ...headers });
  response.end(bytes);
}

export function sendJson(response, status, value) {
  send(response, status, JSON.stringify(value), { 'content-type': 'application/json' });
}

// Writes `count` bytes of "x" in pieces, waiting for the client to take each piece, so that a
// client that stops reading early is seen: `record.cut` is set when the connection closed first.
export function streamBytes(response, record, count, { declareLength = false } = {}) {
  const piece = Buffer.alloc(65536, 'x');
  const headers = { 'content-type': 'application/octet-stream' };
  if (declareLength) headers['content-length'] = count;
  response.writeHead(200, headers);
  let left = count;
  record.cut = false;
  response.on('close', () => {
    if (!response.writableFinished) record.cut = true;
  });
  const more = () => {
    while (left > 0 && !response.destroyed) {
      const size = Math.min(left, piece.length);
      left -= size;
      if (!response.write(size === piece.length ? piece : piece.subarray(0, size))) {
        response.once('drain', more);
        return;
      }
    }
    if (left === 0) response.end();
  };
  more();
}

// Sends the status line and headers, then nothing: the client waits on an idle connection.
export function stall(response) {
  response.writeHead(200, { 'content-type': 'text/plain' });
  response.flushHeaders();
}

// Sends a byte every `everyMs` until the client goes: never idle, never done.
export function trickle(response, everyMs = 50) {
  response.writeHead(200, { 'content-type': 'text/plain' });
  const timer = setInterval(() => response.write('x'), everyMs);
  response.on('close', () => clearInterval(timer));
}

// Cuts the connection without an answer.
export function drop(request) {
  request.socket.destroy();
}

// The hosts a list of routes names.
export function hostsOf(routes) {
  return [...new Set(routes.flatMap((route) => (Array.isArray(route.host) ? route.host : [route.host])))];
}

function servesHost(route, host) {
  return Array.isArray(route.host) ? route.host.includes(host) : route.host === host;
}

function matchPath(pattern, path) {
  if (typeof pattern === 'string') return pattern === path ? { match: null } : undefined;
  const match = pattern.exec(path);
  return match ? { match } : undefined;
}

export function findHttpRoute(routes, host, method, path) {
  for (const route of routes) {
    if (route.websocket || !servesHost(route, host) || route.method !== method) continue;
    const found = matchPath(route.path, path);
    if (found) return { route, match: found.match };
  }
  return undefined;
}

export function findWebSocketRoute(routes, host, path) {
  return routes.find((route) => route.websocket && servesHost(route, host) && matchPath(route.websocket, path));
}

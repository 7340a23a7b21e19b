// Routes for the tests of the native transports: a generic host whose paths choose a behaviour,
// a WebSocket that obeys commands sent to it, and the four venue REST hosts, where the JSON body's
// "standin" member chooses how the request is answered.
import { drop, send, sendJson, stall, streamBytes, trickle } from '../routes.mjs';

const generic = 'transport.qiv.test';
// What a test reaches without the proxy, on the stand-in's direct port.
const direct = 'localhost';
const venues = ['api.hyperliquid.xyz', 'api.hyperliquid-testnet.xyz', 'api.derive.xyz', 'testnet.api.derive.xyz'];

function echo(request, body) {
  return { method: request.method, path: request.url, headers: request.headers, body: body.toString('utf8') };
}

// The behaviours a test can ask of a venue through the request body.
const venueBehaviours = {
  drop: ({ request }) => drop(request),
  status: ({ response, order }) => send(response, order.status, order.body ?? '', order.headers ?? {}),
  bytes: ({ response, record, order }) => streamBytes(response, record, order.count),
  stall: ({ response }) => stall(response),
  trickle: ({ response }) => trickle(response),
  silent: ({ response, record }) => {
    record.cut = false;
    response.on('close', () => {
      record.cut = true;
    });
  },
};

// Commands a test sends as text messages on the WebSocket.
const socketCommands = {
  echo: (socket, argument) => socket.send(argument),
  text: (socket, argument) => socket.send('a'.repeat(Number(argument))),
  binary: (socket, argument) => socket.send(Buffer.alloc(Number(argument), 0x62)),
  // One text message of two frames.
  fragments: (socket, argument) => {
    const half = Math.ceil(Number(argument) / 2);
    socket.send('c'.repeat(half), { fin: false });
    socket.send('c'.repeat(Number(argument) - half), { fin: true });
  },
  // One text message of two frames of two-byte characters: within the frame bounds, but longer
  // in bytes than in characters.
  'fragments-utf8': (socket, argument) => {
    const half = Math.ceil(Number(argument) / 2);
    socket.send('é'.repeat(half), { fin: false });
    socket.send('é'.repeat(Number(argument) - half), { fin: true });
  },
  close: (socket, argument) => socket.close(4000, argument),
  'close-bare': (socket) => socket.close(),
  drop: (socket) => socket.terminate(),
  silence: () => {},
};

export default [
  {
    host: generic,
    method: 'GET',
    path: /^\/status\/(\d{3})$/,
    handle: ({ response, match }) => send(response, Number(match[1]), `status ${match[1]}`),
  },
  { host: [generic, direct], method: 'GET', path: '/echo', handle: ({ request, body, response }) => sendJson(response, 200, echo(request, body)) },
  {
    host: generic,
    method: 'GET',
    path: /^\/redirect\/(\d+)$/,
    handle: ({ response, match }) => {
      const left = Number(match[1]);
      if (left === 0) send(response, 200, 'landed');
      else send(response, 302, '', { location: `/redirect/${left - 1}` });
    },
  },
  {
    host: generic,
    method: 'GET',
    path: '/redirect-to-http',
    handle: ({ response }) => send(response, 302, '', { location: `http://${generic}/echo` }),
  },
  {
    host: generic,
    method: 'GET',
    path: /^\/bytes\/(\d+)$/,
    handle: ({ response, record, match }) => streamBytes(response, record, Number(match[1])),
  },
  {
    host: generic,
    method: 'GET',
    path: /^\/declared\/(\d+)$/,
    handle: ({ response, record, match }) => streamBytes(response, record, Number(match[1]), { declareLength: true }),
  },
  { host: generic, method: 'GET', path: '/stall', handle: ({ response }) => stall(response) },
  { host: generic, method: 'GET', path: '/trickle', handle: ({ response }) => trickle(response) },
  // No answer at all; `record.cut` tells when the client gave up.
  {
    host: generic,
    method: 'GET',
    path: '/silent',
    handle: ({ response, record }) => {
      record.cut = false;
      response.on('close', () => {
        record.cut = true;
      });
    },
  },
  {
    host: [generic, ...venues],
    websocket: '/ws',
    connect: ({ socket }) => {
      socket.on('message', (data, binary) => {
        if (binary) return;
        const text = data.toString();
        const colon = text.indexOf(':');
        const [name, argument] = colon < 0 ? [text, ''] : [text.slice(0, colon), text.slice(colon + 1)];
        socketCommands[name]?.(socket, argument);
      });
    },
  },
  {
    host: generic,
    websocket: '/ws-redirect',
    upgrade: ({ socket }) => {
      socket.end(`HTTP/1.1 302 Found\r\nLocation: wss://${generic}/ws\r\nContent-Length: 0\r\n\r\n`);
    },
  },
  {
    host: venues,
    method: 'POST',
    path: /^\/.*$/,
    handle: ({ request, body, response, record }) => {
      let order = {};
      try {
        order = JSON.parse(body.toString('utf8')).standin ?? {};
      } catch {
        order = {};
      }
      const behaviour = venueBehaviours[order.do];
      if (behaviour) behaviour({ request, response, record, order });
      else sendJson(response, 200, echo(request, body));
    },
  },
];

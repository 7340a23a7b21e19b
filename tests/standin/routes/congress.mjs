// Routes for the tests of the disclosure fetcher: the four official disclosure hosts, whose paths
// choose a behaviour. A test serves a document it made through /file, from the system's temporary
// folder only.
import { readFileSync, realpathSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { send, sendJson, stall, streamBytes } from '../routes.mjs';

const hosts = ['disclosures-clerk.house.gov', 'clerk.house.gov', 'www.senate.gov', 'efdsearch.senate.gov'];
const methods = ['GET', 'POST'];

function echo(request, body) {
  return { method: request.method, path: request.url, headers: request.headers, body: body.toString('utf8') };
}

function query(request) {
  return new URL(request.url, 'https://query.invalid').searchParams;
}

// One route for each method.
function both(pathPattern, handle) {
  return methods.map((method) => ({ host: hosts, method, path: pathPattern, handle }));
}

function serveFile({ request, response }) {
  const folder = realpathSync(tmpdir());
  const file = realpathSync(query(request).get('path') ?? '');
  if (!file.startsWith(folder + path.sep)) {
    send(response, 403, 'outside the temporary folder');
    return;
  }
  send(response, Number(query(request).get('status') ?? 200), readFileSync(file), {
    'content-type': query(request).get('type') ?? 'application/pdf',
  });
}

export default [
  ...both(/^\/status\/(\d{3})$/, ({ response, match }) => send(response, Number(match[1]), `status ${match[1]}`)),
  ...both('/echo', ({ request, body, response }) => sendJson(response, 200, echo(request, body))),
  // The search endpoint answers, or with "redirect" in its query sends the form on to "to".
  ...both(/^\/search\/report\/data\/?$/, ({ request, body, response }) => {
    const status = query(request).get('redirect');
    if (status) send(response, Number(status), 'moved', { location: query(request).get('to') ?? '' });
    else sendJson(response, 200, echo(request, body));
  }),
  ...both(/^\/search\/other\/?$/, ({ request, body, response }) => sendJson(response, 200, echo(request, body))),
  // Redirects with the status in the path to the address in "to".
  ...both(/^\/redirect\/(\d{3})$/, ({ request, response, match }) =>
    send(response, Number(match[1]), 'moved', { location: query(request).get('to') ?? '' }),
  ),
  ...both('/loop', ({ response }) => send(response, 302, '', { location: '/loop' })),
  ...both(/^\/bytes\/(\d+)$/, ({ response, record, match }) => streamBytes(response, record, Number(match[1]))),
  ...both(/^\/declared\/(\d+)$/, ({ response, record, match }) =>
    streamBytes(response, record, Number(match[1]), { declareLength: true }),
  ),
  ...both('/file', serveFile),
  ...both('/stall', ({ response }) => stall(response)),
  // No answer at all; `record.cut` tells when the client gave up.
  ...both('/silent', ({ response, record }) => {
    record.cut = false;
    response.on('close', () => {
      record.cut = true;
    });
  }),
  ...both('/cookie', ({ response }) =>
    send(response, 302, '', { location: '/echo', 'set-cookie': 'csrftoken=standin; Path=/; Secure' }),
  ),
];

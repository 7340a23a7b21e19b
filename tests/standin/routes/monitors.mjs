// Routes for the market monitors: the news search, the crypto news feed, the Treasury's yield
// curve CSV and the economic-data series, answering with the replies of the fixtures. A test switches a source into a failure mode through `modes`.
import { fixture } from '../fixtures.mjs';
import { send, stall } from '../routes.mjs';


export const hosts = {
  news: 'query2.finance.yahoo.com',
  crypto: 'www.coindesk.com',
  treasury: 'home.treasury.gov',
  series: 'fred.stlouisfed.org',
};

// Per source: 'ok', 'status' (503), 'stall' (no answer), 'garbage' (a body that is no reply) or
// 'huge' (a news reply one byte over 4 MiB).
export const modes = { news: 'ok', crypto: 'ok', treasury: 'ok', series: 'ok' };

export function resetModes() {
  for (const key of Object.keys(modes)) modes[key] = 'ok';
}

function sample(name) {
  return fixture('monitors', name);
}

function query(request) {
  return new URL(request.url, 'https://query.invalid').searchParams;
}

// Answers as the source's mode says, else with the sample `good()` gives.
function answer(source, response, type, good) {
  switch (modes[source]) {
    case 'status':
      return send(response, 503, 'unavailable');
    case 'stall':
      return stall(response);
    case 'garbage':
      return send(response, 200, '<html>not a reply</html>', { 'content-type': 'text/html' });
    case 'huge':
      return send(response, 200, Buffer.alloc(4 * 1024 * 1024 + 1, 0x20), { 'content-type': type });
    default: {
      const body = good();
      if (!body) return send(response, 404, 'no such series');
      return send(response, 200, body, { 'content-type': type });
    }
  }
}

const newsFiles = { QQQ: 'news_search_qqq.json' };
const seriesFiles = { DGS10: 'fred_DGS10.csv', DGS1MO: 'fred_DGS1MO.csv' };

export default [
  {
    host: hosts.news,
    method: 'GET',
    path: '/v1/finance/search',
    handle: ({ request, response }) =>
      answer('news', response, 'application/json', () => sample(newsFiles[query(request).get('q')] ?? 'news_search_aapl.json')),
  },
  {
    host: hosts.crypto,
    method: 'GET',
    path: '/arc/outboundfeeds/rss/',
    handle: ({ response }) => answer('crypto', response, 'application/rss+xml', () => sample('crypto_news_rss.xml')),
  },
  {
    // Every year is served the recorded 2023 file.
    host: hosts.treasury,
    method: 'GET',
    path: /^\/resource-center\/data-chart-center\/interest-rates\/daily-treasury-rates\.csv\/(\d{4})\/all$/,
    handle: ({ response }) => answer('treasury', response, 'text/csv', () => sample('treasury_2023.csv')),
  },
  {
    host: hosts.series,
    method: 'GET',
    path: '/graph/fredgraph.csv',
    handle: ({ request, response }) =>
      answer('series', response, 'text/csv', () => {
        const file = seriesFiles[query(request).get('id')];
        return file ? sample(file) : null;
      }),
  },
];

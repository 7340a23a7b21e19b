// The four official disclosure hosts as a whole refresh meets them, serving the recorded
// documents of the fixtures: both rosters (the House one brought up to the index's filers),
// the House index archive for every year, a House report PDF for every listed filing, the Senate
// search home with its form and terms, the search results and a report page for every listed
// report.
//
// A test that starts the stand-in in its own process chooses a behaviour with `setMode`:
//   "normal"       as above
//   "rate-limited" every House index archive and Senate search page answers 503
//   "expired"      the first report page asked for answers 403 (a lost Senate session)
//   "challenge"    the House roster is an access challenge page
//   "off-list"     the Senate roster redirects to a host off the allow-list
//   "damaged"      the House index archive is cut short
//   "damaged-pdf"  every House report PDF is damaged
//   "explosive"    the House index archive declares a member far larger than the limit
import { existsSync } from 'node:fs';
import { crc32, deflateRawSync, inflateRawSync } from 'node:zlib';

import { fixture, fixturePath } from '../fixtures.mjs';
import { send } from '../routes.mjs';


const houseClerk = 'clerk.house.gov';
const houseDisclosures = 'disclosures-clerk.house.gov';
const senate = 'www.senate.gov';
const senateSearch = 'efdsearch.senate.gov';

const state = { mode: 'normal', reportsRefused: 0 };

function sample(...parts) {
  return fixture('congress', ...parts);
}

const senateReports = ['029f67f3-121a-406c-bddf-a9a7e7d6267b', '40fbe259-f282-4982-a53f-1c7278d041cd', '4f4d76c6-52ab-4edb-884d-b6c43e7b1bbe'];
const housePdfs = ['2026_20033981.pdf', '2026_20034800.pdf', '2026_9115711_scanned.pdf'];

function pick(list, key) {
  let sum = 0;
  for (const c of key) sum = (sum + c.charCodeAt(0)) % 997;
  return list[sum % list.length];
}

function homePage(token) {
  return `<!doctype html><html><body><form method="post" action="/search/home/">
<input type="hidden" name="csrfmiddlewaretoken" value="${token}">
<input type="checkbox" name="prohibition_agreement" value="1"> I understand the prohibitions
<button type="submit">Agree</button></form></body></html>`;
}

// The recorded House roster is of an older Congress than the recorded index, so most filers of the
// index would find no member in it and be stored without a party. The roster served adds a member
// for each filer of a periodic report that it lacks, as a current roster lists them: district, first name, last
// name, party.
const currentMembers = [
  ['GA12', 'Rick', 'Allen', 'R'],
  ['VA08', 'Donald S.', 'Beyer', 'D'],
  ['FL12', 'Gus M.', 'Bilirakis', 'R'],
  ['PA08', 'Rob', 'Bresnahan', 'R'],
  ['CA31', 'Gilbert Ray', 'Cisneros', 'D'],
  ['TN09', 'Steve', 'Cohen', 'D'],
  ['GA10', 'Mike', 'Collins', 'R'],
  ['KY01', 'James', 'Comer', 'R'],
  ['VA11', 'Gerald E.', 'Connolly', 'D'],
  ['WA01', 'Suzan K.', 'DelBene', 'D'],
  ['MI06', 'Debbie', 'Dingell', 'D'],
  ['TX37', 'Lloyd', 'Doggett', 'D'],
  ['FL19', 'Byron', 'Donalds', 'R'],
  ['TN03', 'Chuck', 'Fleischmann', 'R'],
  ['NC05', 'Virginia', 'Foxx', 'R'],
  ['NJ05', 'Josh', 'Gottheimer', 'D'],
  ['TN07', 'Mark E.', 'Green', 'R'],
  ['GA14', 'Marjorie Taylor', 'Greene', 'R'],
  ['OK01', 'Kevin', 'Hern', 'R'],
  ['IL01', 'Jonathan L.', 'Jackson', 'D'],
  ['TX32', 'Julie', 'Johnson', 'D'],
  ['OH14', 'David P.', 'Joyce', 'R'],
  ['NJ07', 'Thomas H.', 'Kean', 'R'],
  ['MA09', 'William R.', 'Keating', 'D'],
  ['PA16', 'Mike', 'Kelly', 'R'],
  ['CA17', 'Ro', 'Khanna', 'D'],
  ['OH01', 'Greg', 'Landsman', 'D'],
  ['WA02', 'Rick', 'Larsen', 'D'],
  ['OH05', 'Robert E.', 'Latta', 'R'],
  ['FL15', 'Laurel M.', 'Lee', 'R'],
  ['NC06', 'Kathy E.', 'Manning', 'D'],
  ['TX10', 'Michael T.', 'McCaul', 'R'],
  ['OH07', 'Max L.', 'Miller', 'R'],
  ['NC14', 'Tim', 'Moore', 'R'],
  ['MN03', 'Kelly', 'Morrison', 'D'],
  ['FL23', 'Jared', 'Moskowitz', 'D'],
  ['CA11', 'Nancy', 'Pelosi', 'D'],
  ['CA50', 'Scott H.', 'Peters', 'D'],
  ['TX11', 'August', 'Pfluger', 'R'],
  ['WA06', 'Emily', 'Randall', 'D'],
  ['PA14', 'Guy', 'Reschenthaler', 'R'],
  ['KY05', 'Harold', 'Rogers', 'R'],
  ['TX03', 'Keith', 'Self', 'R'],
  ['IN06', 'Jefferson', 'Shreve', 'R'],
  ['IN05', 'Victoria', 'Spartz', 'R'],
  ['FL06', 'Michael', 'Waltz', 'R'],
  ['WI08', 'Tony', 'Wied', 'R'],
  ['IN02', 'Rudy', 'Yakym', 'R'],
];

let houseRoster;
function currentHouseRoster() {
  if (houseRoster) return houseRoster;
  const recorded = sample('house', 'MemberData.xml');
  if (!recorded) return null;
  const members = currentMembers
    .map(
      ([district, first, last, party]) => `        <member>
            <statedistrict>${district}</statedistrict>
            <member-info>
                <lastname>${last}</lastname>
                <firstname>${first}</firstname>
                <official-name>${first} ${last}</official-name>
                <party>${party}</party>
            </member-info>
        </member>
`,
    )
    .join('');
  houseRoster = Buffer.from(recorded.toString('utf8').replace('    </members>', `${members}    </members>`), 'utf8');
  return houseRoster;
}

const challengePage = '<html><body><div class="g-recaptcha" data-sitekey="x"></div>Verify you are human</body></html>';

// An archive whose one member says it inflates to 4 GiB.
function explosiveArchive() {
  const name = Buffer.from('2025FD.xml');
  const local = Buffer.alloc(30);
  local.writeUInt32LE(0x04034b50, 0);
  local.writeUInt16LE(20, 4);
  local.writeUInt16LE(8, 8);
  local.writeUInt32LE(0, 14);
  local.writeUInt32LE(16, 18);
  local.writeUInt32LE(0xfffffff0, 22);
  local.writeUInt16LE(name.length, 26);
  const data = Buffer.alloc(16);
  const central = Buffer.alloc(46);
  central.writeUInt32LE(0x02014b50, 0);
  central.writeUInt16LE(20, 4);
  central.writeUInt16LE(20, 6);
  central.writeUInt16LE(8, 10);
  central.writeUInt32LE(16, 20);
  central.writeUInt32LE(0xfffffff0, 24);
  central.writeUInt16LE(name.length, 28);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(1, 8);
  end.writeUInt16LE(1, 10);
  end.writeUInt32LE(central.length + name.length, 12);
  end.writeUInt32LE(local.length + name.length + data.length, 16);
  return Buffer.concat([local, name, data, central, name, end]);
}

// The recorded index lists its reports with the dates of the year it was taken, while the report
// this stand-in serves for a listing (`pick`) was filed later. So that a disclosure's filing
// follows its trades, each report listing takes the date its served report was filed on: the
// one its expected reading gives, else its index day in the report's own year.
function servedFiling(docId, listedDate) {
  const file = pick(housePdfs, docId);
  // The scan has no expected reading.
  const expectedFile = file.replace(/(_scanned)?\.pdf$/, '.expected.json');
  const expected = existsSync(fixturePath('congress', 'house', expectedFile)) && sample('house', expectedFile);
  const filed = expected && JSON.parse(expected.toString('utf8')).filing?.filed_date;
  if (filed) {
    const [year, month, day] = filed.split('-').map(Number);
    return { year, date: `${month}/${day}/${year}` };
  }
  const year = Number(file.slice(0, 4));
  return { year, date: listedDate.replace(/\d{4}$/, String(year)) };
}

function redateXml(text) {
  return text.replace(/<Member>[\s\S]*?<\/Member>/g, (member) => {
    const docId = member.match(/<DocID>([^<]*)<\/DocID>/)?.[1];
    const listed = member.match(/<FilingDate>([^<]*)<\/FilingDate>/)?.[1];
    if (!docId || !listed || !member.includes('<FilingType>P</FilingType>')) return member;
    const { year, date } = servedFiling(docId, listed);
    return member.replace(/<Year>[^<]*<\/Year>/, `<Year>${year}</Year>`).replace(/<FilingDate>[^<]*<\/FilingDate>/, `<FilingDate>${date}</FilingDate>`);
  });
}

// Tab-separated: Prefix, Last, First, Suffix, FilingType, StateDst, Year, FilingDate, DocID.
function redateText(text) {
  return text
    .split('\n')
    .map((line) => {
      const cells = line.split('\t');
      if (cells.length < 9 || cells[4] !== 'P') return line;
      const { year, date } = servedFiling(cells[8].trim(), cells[7]);
      cells[6] = String(year);
      cells[7] = date;
      return cells.join('\t');
    })
    .join('\n');
}

// The members of a ZIP archive as { name, data }, read through its central directory.
function unzip(bytes) {
  const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  const count = bytes.readUInt16LE(end + 10);
  let at = bytes.readUInt32LE(end + 16);
  const members = [];
  for (let i = 0; i < count; ++i) {
    const method = bytes.readUInt16LE(at + 10);
    const packed = bytes.readUInt32LE(at + 20);
    const nameLength = bytes.readUInt16LE(at + 28);
    const skip = nameLength + bytes.readUInt16LE(at + 30) + bytes.readUInt16LE(at + 32);
    const name = bytes.subarray(at + 46, at + 46 + nameLength).toString('latin1');
    const local = bytes.readUInt32LE(at + 42);
    const start = local + 30 + bytes.readUInt16LE(local + 26) + bytes.readUInt16LE(local + 28);
    const raw = bytes.subarray(start, start + packed);
    members.push({ name, data: method === 8 ? inflateRawSync(raw) : Buffer.from(raw) });
    at += 46 + skip;
  }
  return members;
}

// A ZIP archive of DEFLATE members.
function zip(members) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, data } of members) {
    const fileName = Buffer.from(name, 'latin1');
    const packed = deflateRawSync(data);
    const crc = crc32(data);
    const header = (signature, size) => {
      const b = Buffer.alloc(size);
      b.writeUInt32LE(signature, 0);
      return b;
    };
    const local = header(0x04034b50, 30);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(8, 8);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(fileName.length, 26);
    const central = header(0x02014b50, 46);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(8, 10);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(fileName.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, fileName, packed);
    centrals.push(central, fileName);
    offset += local.length + fileName.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(members.length, 8);
  end.writeUInt16LE(members.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

let redated;
function houseIndex() {
  redated ??= zip(
    unzip(sample('house', '2025FD.zip')).map(({ name, data }) => {
      const text = data.toString('utf8');
      if (name.endsWith('.xml')) return { name, data: Buffer.from(redateXml(text), 'utf8') };
      if (name.endsWith('.txt')) return { name, data: Buffer.from(redateText(text), 'utf8') };
      return { name, data };
    }),
  );
  return redated;
}

function archive() {
  const whole = houseIndex();
  if (state.mode === 'damaged') return whole.subarray(0, Math.floor(whole.length / 2));
  if (state.mode === 'explosive') return explosiveArchive();
  return whole;
}

export function setMode(mode) {
  state.mode = mode;
  state.reportsRefused = 0;
}

const routes = [
  {
    host: houseClerk,
    method: 'GET',
    path: '/xml/lists/MemberData.xml',
    handle({ response }) {
      if (state.mode === 'challenge') send(response, 200, challengePage, { 'content-type': 'text/html' });
      else send(response, 200, currentHouseRoster(), { 'content-type': 'text/xml' });
    },
  },
  {
    host: senate,
    method: 'GET',
    path: '/general/contact_information/senators_cfm.xml',
    handle({ response }) {
      if (state.mode === 'off-list') send(response, 302, '', { location: 'https://example.com/senators.xml' });
      else send(response, 200, sample('senate', 'senators_cfm.xml'), { 'content-type': 'text/xml' });
    },
  },
  {
    host: houseDisclosures,
    method: 'GET',
    path: /^\/public_disc\/financial-pdfs\/(\d{4})FD\.zip$/,
    handle({ response }) {
      if (state.mode === 'rate-limited') send(response, 503, 'busy');
      else send(response, 200, archive(), { 'content-type': 'application/zip' });
    },
  },
  {
    host: houseDisclosures,
    method: 'GET',
    path: /^\/public_disc\/ptr-pdfs\/(\d{4})\/(\d+)\.pdf$/,
    handle({ response, match }) {
      if (state.mode === 'damaged-pdf') {
        send(response, 200, '%PDF-1.7\n1 0 obj << /Type /Catalog', { 'content-type': 'application/pdf' });
        return;
      }
      send(response, 200, sample('house', pick(housePdfs, match[2])), { 'content-type': 'application/pdf' });
    },
  },
  {
    host: senateSearch,
    method: 'GET',
    path: '/search/home/',
    handle({ response }) {
      send(response, 200, homePage('standin-form-token'), {
        'content-type': 'text/html',
        'set-cookie': 'csrftoken=standin; Path=/; Secure',
      });
    },
  },
  {
    host: senateSearch,
    method: 'POST',
    path: '/search/home/',
    handle({ body, response }) {
      const form = new URLSearchParams(body.toString('utf8'));
      const agreed = form.get('prohibition_agreement') === '1' && form.get('csrfmiddlewaretoken') === 'standin-form-token';
      send(response, 200, agreed ? '<html><body>Search</body></html>' : homePage('standin-form-token'), {
        'content-type': 'text/html',
      });
    },
  },
  {
    host: senateSearch,
    method: 'POST',
    path: '/search/report/data/',
    handle({ response }) {
      if (state.mode === 'rate-limited') send(response, 503, 'busy');
      else send(response, 200, sample('senate', 'search.json'), { 'content-type': 'application/json' });
    },
  },
  {
    host: senateSearch,
    method: 'GET',
    path: /^\/search\/view\/ptr\/([0-9a-f-]{36})\/$/,
    handle({ response, match }) {
      if (state.mode === 'expired' && state.reportsRefused === 0) {
        state.reportsRefused += 1;
        send(response, 403, 'Forbidden');
        return;
      }
      send(response, 200, sample('senate', `ptr_${pick(senateReports, match[1])}.html`), { 'content-type': 'text/html' });
    },
  },
];

export default routes;

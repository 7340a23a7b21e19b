// Throw-away certificates for the stand-in, made with the openssl program at start-up: a CA that
// the program under test is told to trust (SSL_CERT_FILE), one leaf for every host the loaded
// routes serve, a leaf for some other name (presented to hosts no route serves, so that a client
// that checks names refuses it) and a self-signed leaf that no CA vouches for.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

// Presented for hosts that no route serves.
export const otherName = 'someone-else.qiv.test';
// Presented, self-signed, for this host.
export const untrustedHost = 'untrusted.qiv.test';

const ecKey = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];

function openssl(dir, args) {
  execFileSync('openssl', args, { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'] });
}

function leafExtensions(names) {
  const alt = names.map((name) => (/^[\d.]+$/.test(name) ? `IP:${name}` : `DNS:${name}`)).join(',');
  return [
    `subjectAltName=${alt}`,
    'basicConstraints=critical,CA:FALSE',
    'keyUsage=critical,digitalSignature',
    'extendedKeyUsage=serverAuth',
  ].join('\n');
}

function signedLeaf(dir, name, names) {
  openssl(dir, ['req', ...ecKey, '-keyout', `${name}.key`, '-out', `${name}.csr`, '-subj', `/CN=${names[0]}`]);
  writeFileSync(path.join(dir, `${name}.ext`), leafExtensions(names));
  openssl(dir, ['x509', '-req', '-in', `${name}.csr`, '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
    '-days', '2', '-out', `${name}.pem`, '-extfile', `${name}.ext`]);
  return { key: readFileSync(path.join(dir, `${name}.key`)), cert: readFileSync(path.join(dir, `${name}.pem`)) };
}

// Makes the certificates in a fresh temporary folder. `remove` deletes the folder.
export function makeCertificates(hosts) {
  const dir = mkdtempSync(path.join(tmpdir(), 'qiv-standin-'));
  openssl(dir, ['req', '-x509', ...ecKey, '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2',
    '-subj', '/CN=qiv stand-in CA', '-addext', 'basicConstraints=critical,CA:TRUE',
    '-addext', 'keyUsage=critical,keyCertSign,cRLSign']);
  const served = signedLeaf(dir, 'served', [...new Set([...hosts, 'localhost', '127.0.0.1'])]);
  const other = signedLeaf(dir, 'other', [otherName]);
  openssl(dir, ['req', '-x509', ...ecKey, '-keyout', 'untrusted.key', '-out', 'untrusted.pem', '-days', '2',
    '-subj', `/CN=${untrustedHost}`, '-addext', `subjectAltName=DNS:${untrustedHost}`]);
  const untrusted = {
    key: readFileSync(path.join(dir, 'untrusted.key')),
    cert: readFileSync(path.join(dir, 'untrusted.pem')),
  };
  return {
    caFile: path.join(dir, 'ca.pem'),
    served,
    other,
    untrusted,
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}

// The test's X display: finding a program's window, moving it with xdotool, and screenshots of
// the whole screen saved as PNG files under $QIV_E2E_ARTIFACTS.
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';

import { waitFor } from './programs.js';

const run = promisify(execFile);
const commandTimeoutMs = 10_000;

async function output(command, args, options = {}) {
  const { stdout } = await run(command, args, { timeout: commandTimeoutMs, maxBuffer: 64 << 20, ...options });
  return stdout;
}

export const xdotool = (...args) => output('xdotool', args.map(String));

// The visible top-level window of process `pid`, once it is mapped.
export function windowOf(pid) {
  return waitFor(
    async () => {
      const ids = await xdotool('search', '--onlyvisible', '--pid', pid).catch(() => '');
      return ids.trim().split('\n').filter(Boolean)[0];
    },
    { what: `a visible window of process ${pid}` },
  );
}

// { x, y, width, height } of a window, as xdotool reports them.
export async function geometry(window) {
  const values = Object.fromEntries(
    (await xdotool('getwindowgeometry', '--shell', window)).trim().split('\n').map((line) => line.split('=')),
  );
  return { x: Number(values.X), y: Number(values.Y), width: Number(values.WIDTH), height: Number(values.HEIGHT) };
}

export const artifactsDir = process.env.QIV_E2E_ARTIFACTS;

// The whole screen as PNG bytes.
export async function captureScreen() {
  return output('import', ['-window', 'root', 'png:-'], { encoding: 'buffer' });
}

// Waits until two screenshots in a row are the same and the pixel at `probe` is not the black
// of an unpainted window, then saves the last one as `name`.png; resolves with its path.
export async function saveSettledScreenshot(name, probe) {
  let previous = '';
  const image = await waitFor(
    async () => {
      const bytes = await captureScreen();
      const digest = createHash('sha256').update(bytes).digest('hex');
      const settled = digest === previous && (await pixel(bytes, probe)) !== '0,0,0';
      previous = digest;
      return settled && bytes;
    },
    { what: `a settled screen for ${name}`, intervalMs: 100 },
  );
  await mkdir(artifactsDir, { recursive: true });
  const file = path.join(artifactsDir, `${name}.png`);
  await writeFile(file, image);
  return file;
}

// The colour at { x, y } of PNG `bytes` as "r,g,b" in 0..255.
export async function pixel(bytes, { x, y }) {
  const child = execFile('convert', ['png:-', '-crop', `1x1+${x}+${y}`, '-depth', '8', 'rgb:-'], {
    encoding: 'buffer',
    timeout: commandTimeoutMs,
  });
  const chunks = [];
  child.stdout.on('data', (chunk) => chunks.push(chunk));
  const done = new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('close', (code) => (code === 0 ? resolve() : reject(new Error(`convert exited with ${code}`))));
  });
  child.stdin.end(bytes);
  await done;
  return [...Buffer.concat(chunks).subarray(0, 3)].join(',');
}

// X displays for the tests: the one the tests run on, or a larger one of their own; finding a
// program's window there, moving it with xdotool, and screenshots of the whole screen saved as
// PNG files under $QIV_E2E_ARTIFACTS, by default tests/e2e/.artifacts.
import { execFile, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { access, mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { waitFor } from './programs.js';

const run = promisify(execFile);
const commandTimeoutMs = 10_000;

export const artifactsDir =
  process.env.QIV_E2E_ARTIFACTS || path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../.artifacts');

// Runs `command` against display `name`, resolving with its standard output.
async function output(name, command, args, { input, ...options } = {}) {
  const running = run(command, args.map(String), {
    env: { ...process.env, DISPLAY: name },
    timeout: commandTimeoutMs,
    maxBuffer: 64 << 20,
    ...options,
  });
  if (input) running.child.stdin.end(input);
  return (await running).stdout;
}

export function display(name = process.env.DISPLAY) {
  const self = {
    name,
    xdotool: (...args) => output(name, 'xdotool', args),

    // The visible top-level window of process `pid`, once it is mapped.
    windowOf: (pid) =>
      waitFor(
        async () => {
          const ids = await self.xdotool('search', '--onlyvisible', '--pid', pid).catch(() => '');
          return ids.trim().split('\n').filter(Boolean)[0];
        },
        { what: `a visible window of process ${pid}` },
      ),

    // { x, y, width, height } of a window, as xdotool reports them.
    geometry: async (window) => {
      const lines = (await self.xdotool('getwindowgeometry', '--shell', window)).trim().split('\n');
      const values = Object.fromEntries(lines.map((line) => line.split('=')));
      return { x: Number(values.X), y: Number(values.Y), width: Number(values.WIDTH), height: Number(values.HEIGHT) };
    },

    // { x, y, width, height } of a window's own area on the screen, without its frame.
    clientArea: async (window) => {
      const text = await output(name, 'xwininfo', ['-id', window]);
      const value = (label) => Number(text.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
      return {
        x: value('Absolute upper-left X'),
        y: value('Absolute upper-left Y'),
        width: value('Width'),
        height: value('Height'),
      };
    },

    // The visible top-level windows of process `pid`, as many as `count`, once they are mapped.
    windowsOf: (pid, count) =>
      waitFor(
        async () => {
          const ids = await self.xdotool('search', '--onlyvisible', '--pid', pid).catch(() => '');
          const found = ids.trim().split('\n').filter(Boolean);
          return found.length >= count && found;
        },
        { what: `${count} visible windows of process ${pid}` },
      ),

    // The whole screen as PNG bytes.
    capture: () => output(name, 'import', ['-window', 'root', 'png:-'], { encoding: 'buffer' }),

    // Waits until two screenshots in a row are the same from the row of `probe` down (the
    // header's clock above may tick between them) and the pixel at `probe` is not the black of an
    // unpainted window, then saves the last one as `file`.png; resolves with its path.
    saveSettledScreenshot: async (file, probe) => {
      let previous = '';
      const image = await waitFor(
        async () => {
          const bytes = await self.capture();
          const below = await output(name, 'convert', ['png:-', '-crop', `+0+${probe.y}`, 'rgb:-'], {
            encoding: 'buffer',
            input: bytes,
          });
          const digest = createHash('sha256').update(below).digest('hex');
          const settled = digest === previous && (await pixel(bytes, probe)) !== '0,0,0';
          previous = digest;
          return settled && bytes;
        },
        { what: `a settled screen for ${file}`, intervalMs: 100 },
      );
      await mkdir(artifactsDir, { recursive: true });
      const saved = path.join(artifactsDir, `${file}.png`);
      await writeFile(saved, image);
      return saved;
    },
  };
  return self;
}

// The colour at { x, y } of PNG `bytes` as "r,g,b" in 0..255.
export async function pixel(bytes, { x, y }) {
  const rgb = await output(process.env.DISPLAY, 'convert', ['png:-', '-crop', `1x1+${x}+${y}`, '-depth', '8', 'rgb:-'], {
    encoding: 'buffer',
    input: bytes,
  });
  return [...rgb.subarray(0, 3)].join(',');
}

const exists = (file) => access(file).then(() => true, () => false);

// Starts an Xvfb screen of `width` x `height` on a free display, with no window manager.
// Resolves with the display and `stop`, which ends that Xvfb by its pid.
export async function startDisplay({ width, height }) {
  for (let number = 200; number < 260; ++number) {
    if ((await exists(`/tmp/.X11-unix/X${number}`)) || (await exists(`/tmp/.X${number}-lock`))) continue;
    const server = spawn('Xvfb', [`:${number}`, '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'], {
      stdio: 'ignore',
    });
    let ended = false;
    const exited = new Promise((resolve) => server.once('close', () => resolve((ended = true))));
    // Another server may take the number first; then this one ends and the next number is tried.
    const up = await waitFor(async () => ended || ((await exists(`/tmp/.X11-unix/X${number}`)) && 'up'), {
      what: `display :${number}`,
    });
    if (up !== 'up' || ended) continue;
    return {
      ...display(`:${number}`),
      stop: () => {
        if (!ended) server.kill('SIGTERM');
        return exited;
      },
    };
  }
  throw new Error('no free X display');
}

// The whole screen of the test display, saved as `name`.png under the artifacts folder.
export async function saveScreenshot(name) {
  const bytes = await display().capture();
  await mkdir(artifactsDir, { recursive: true });
  await writeFile(path.join(artifactsDir, `${name}.png`), bytes);
}

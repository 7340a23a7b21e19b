// Screenshots of the main window for a person to look at: the dark and the light theme on the
// test display, and the dark theme at device pixel ratio 2 on a screen large enough for it.
// Saved under $QIV_E2E_ARTIFACTS; each also checks that the chrome took the theme's colour.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { describe, test } from 'node:test';

import { startListening, writePreferences } from './support/app.js';
import { artifactsDir, display, pixel, startDisplay } from './support/desktop.js';
import { isolatedHome } from './support/programs.js';

// The theme's panel colour, which the sidebar column is filled with, as r, g, b.
const panel = { dark: [0x1b, 0x1b, 0x1e], light: [0xfb, 0xfb, 0xfc] };

// Colour management may move a channel by a step or two.
function assertNearColour(actual, expected) {
  const channels = actual.split(',').map(Number);
  assert.ok(channels.every((value, i) => Math.abs(value - expected[i]) <= 3), `${actual} is not ${expected}`);
}

const cases = [
  { name: 'window-dark', theme: 'dark' },
  { name: 'window-light', theme: 'light' },
  { name: 'window-dark-dpr2', theme: 'dark', scale: 2, screen: { width: 3840, height: 2400 } },
];

describe('qiv screenshots', { timeout: 60_000 }, () => {
  for (const { name, theme, scale, screen } of cases) {
    test(name, async () => {
      const home = await isolatedHome();
      const own = screen && (await startDisplay(screen));
      const shown = own ?? display();
      try {
        await writePreferences(home, { darkTheme: theme === 'dark' });
        const env = { DISPLAY: shown.name, ...(scale && { QT_SCALE_FACTOR: String(scale) }) };
        const { app } = await startListening(home, { env });
        try {
          const window = await shown.geometry(await shown.windowOf(app.child.pid));
          const sidebar = { x: window.x + 4 * (scale ?? 1), y: window.y + Math.floor(window.height / 2) };
          const file = await shown.saveSettledScreenshot(name, sidebar);
          assertNearColour(await pixel(await readFile(file), sidebar), panel[theme]);
        } finally {
          assert.deepEqual(await app.stop(), { code: 0, signal: null });
        }
      } finally {
        await own?.stop();
        await home.cleanup();
      }
    });
  }
});

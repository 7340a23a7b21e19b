// Screenshots of the main window for a person to look at: the dark and the light theme on the
// test display, and the dark theme at device pixel ratio 2 on a screen large enough for it.
// Saved under $QIV_E2E_ARTIFACTS; each also checks that the chrome took the theme's colour.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { describe, test } from 'node:test';

import { startListening, writePreferences } from './support/app.js';
import { artifactsDir, display, pixel, startDisplay } from './support/desktop.js';
import { isolatedHome } from './support/programs.js';

// The solid panel colours of the sidebar column, as "r,g,b".
const panel = { dark: '32,36,42', light: '239,243,247' };

const cases = [
  { name: 'window-dark', theme: 'dark' },
  { name: 'window-light', theme: 'light' },
  { name: 'window-dark-dpr2', theme: 'dark', scale: 2, screen: { width: 3840, height: 2400 } },
];

describe('qiv screenshots', { timeout: 60_000, skip: !artifactsDir && 'QIV_E2E_ARTIFACTS is not set' }, () => {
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
          assert.equal(await pixel(await readFile(file), sidebar), panel[theme]);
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

// The program's menu bar, chosen from as a person does: the pointer opens the first menu, the
// arrow keys walk to the wanted one and its item, and Return chooses it.
import assert from 'node:assert/strict';

import { waitFor } from './programs.js';

// The menu bar as a person sees it, items in menu order; separators are not items. `off` marks
// an item that is never enabled, which the keyboard passes over.
export const menuBar = [
  ['qiv', ['About qiv', { title: 'Updates come from where qiv was installed', off: true }, 'Settings…', 'Quit qiv']],
  [
    'File',
    ['New Chart Tab', 'Split Right', 'Split Down', 'Pop Out Pane', 'Dock Back', 'Close Pane', 'Save Workspace', 'Save Workspace As…'],
  ],
  ['Edit', ['Cut', 'Copy', 'Paste', 'Select All']],
  ['View', ['Command Palette', 'Focus Symbol', 'Toggle Sidebar', 'Enter Full Screen', 'Dark', 'Light']],
  ['Workspace', ['Single Chart', 'Two Columns', 'Four Charts', 'Workspaces']],
  [
    'Chart',
    [
      'Refresh Market Data',
      'Zoom In',
      'Zoom Out',
      'Reset Chart',
      'Trend Line',
      'Horizontal Line',
      'Vertical Line',
      'Fibonacci',
      'Magnet',
      'Buy Ticket',
      'Sell Ticket',
    ],
  ],
  ['Window', ['Minimize', 'Zoom', 'Bring All to Front']],
  ['Help', ['Command Reference']],
];

// `call` sends one agent request; `shown` is the display; `window` the program's main window and
// `pid` its process.
export function menus({ shown, window, pid, call }) {
  const windowIds = async () =>
    (await shown.xdotool('search', '--onlyvisible', '--pid', pid).catch(() => '')).trim().split('\n').filter(Boolean);
  // Opens `menu` and chooses its item `title`.
  const choose = async (menu, title) => {
    const names = menuBar.map(([name]) => name);
    const index = names.indexOf(menu);
    const items = index >= 0 ? menuBar[index][1].filter((item) => typeof item === 'string' || !item.off) : [];
    const at = items.indexOf(title);
    assert.ok(index >= 0 && at >= 0, `${menu} › ${title} is on the menu bar`);
    const { panels } = await call({ method: 'state' });
    await shown.xdotool('windowactivate', '--sync', window);
    const area = await shown.clientArea(window);
    const barHeight = area.height - panels[0].h;
    await shown.xdotool('mousemove', area.x + 12, area.y + Math.round(barHeight / 2));
    // Each menu is a window of its own: the next key waits until the menu it is for is shown.
    const before = await windowIds();
    const popup = (previous) =>
      waitFor(async () => (await windowIds()).find((id) => !before.includes(id) && id !== previous), {
        what: `the ${menu} menu shown`,
      });
    await shown.xdotool('click', 1);
    let shownMenu = await popup();
    for (let step = 0; step < index; ++step) {
      await shown.xdotool('key', 'Right');
      shownMenu = await popup(shownMenu);
    }
    // A menu reached with the arrow keys opens with its first item chosen; a clicked one with none.
    for (let step = index === 0 ? -1 : 0; step < at; ++step) await shown.xdotool('key', 'Down');
    await shown.xdotool('key', 'Return');
  };
  return { choose };
}

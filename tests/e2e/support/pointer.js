// Pressing the program's own controls with the real pointer: a control the agent socket lists is
// found on the screen from its surface and bounds, and xdotool moves there and clicks.
import { waitFor } from './programs.js';

// `call` sends one agent request; `shown` is the display; `window` the program's main window and
// `pid` its process.
export function pointer({ call, shown, window, pid }) {
  const onScreen = async (control) => {
    const { panels } = await call({ method: 'state' });
    const area = await shown.clientArea(window);
    const menuBar = area.height - panels[0].h;
    const surface = panels[control.surface];
    return [
      Math.round(area.x + surface.x + control.x + control.width / 2),
      Math.round(area.y + menuBar + surface.y + control.y + control.height / 2),
    ];
  };
  // The first visible control with that label, once one is drawn.
  const visible = (label) =>
    waitFor(async () => (await call({ method: 'state' })).controls.find((c) => c.label === label && c.token !== '0'), {
      what: `a visible control "${label}"`,
    });
  const click = async (label) => {
    const [x, y] = await onScreen(await visible(label));
    await shown.xdotool('mousemove', x, y);
    await shown.xdotool('click', 1);
  };
  const windows = async () =>
    (await shown.xdotool('search', '--onlyvisible', '--pid', pid).catch(() => '')).trim().split('\n').filter(Boolean);
  // Opens the choice that shows `label` and picks its item `index` from the list with the keys, as
  // a person would once the list is open.
  const choose = async (label, index) => {
    const before = (await windows()).length;
    await click(label);
    await waitFor(async () => (await windows()).length > before, { what: `the list of "${label}"` });
    await shown.xdotool('key', 'Home', ...Array(index).fill('Down'), 'Return');
    await waitFor(async () => (await windows()).length === before, { what: `the list of "${label}" closed` });
  };
  return { visible, click, choose };
}

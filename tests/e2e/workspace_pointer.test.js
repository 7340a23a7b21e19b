// A person arranges the workspace with the pointer: adds a tab from the "+" menu, splits by
// dragging a tab onto a compass arrow, tabs by dropping on its centre, resizes and equalises
// with the divider, renames a tab in place, pops a pane out and docks it back, and closes one.
// Each step is checked against the application's own account of its workspace; screenshots of
// the workspace, a drag in flight and the sidebar's row menu are saved for a person to look at.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { exchange } from './support/agent_socket.js';
import { startListening } from './support/app.js';
import { artifactsDir, display } from './support/desktop.js';
import { isolatedHome, waitFor } from './support/programs.js';

const workspaceSurface = 3;
const popoutSurface = 5;
const probe = ([x, y]) => ({ x, y });

describe('the workspace by pointer', { timeout: 120_000 }, () => {
  const shown = display();
  let home;
  let app;
  let socket;
  let mainWindow;

  const ask = async (method, params = {}) => {
    const reply = JSON.parse(await exchange(socket, `${JSON.stringify({ id: 1, method, params })}\n`));
    assert.equal(reply.ok, true, `${method}: ${JSON.stringify(reply)}`);
    return reply;
  };
  // The workspace once its groups have reached their places.
  const placed = () =>
    waitFor(async () => {
      const reply = await ask('workspace');
      return !reply.moving && reply;
    }, { what: 'the groups in their places' });
  const layout = async () => (await placed()).workspace;

  // Where a point of a surface of the main window lies on the screen: the canvas sits under the
  // window's menu bar, and each surface at its own place in the canvas.
  const onScreen = async (surface, x, y) => {
    const { panels } = await ask('state');
    const area = await shown.clientArea(mainWindow);
    const menuBar = area.height - panels[0].h;
    return [Math.round(area.x + panels[surface].x + x), Math.round(area.y + menuBar + panels[surface].y + y)];
  };
  // The first shown control that passes `predicate`, once the program has drawn one.
  const control = (predicate, what) =>
    waitFor(async () => (await ask('state')).controls.find((c) => c.token !== '0' && predicate(c)), { what: `a visible ${what}` });
  const centreOf = (c) => [c.x + c.width / 2, c.y + c.height / 2];
  // A pane's controls carry 100000 + pane x 16384 + their own number; a tab's is 9001.
  const paneAction = (pane, local) => 100000 + pane * 16384 + local;
  const tabOf = async (pane) => {
    await placed();
    return control((c) => c.surface === workspaceSurface && c.action === paneAction(pane, 9001), `tab of pane ${pane}`);
  };

  const pointer = (...args) => shown.xdotool(...args);
  const moveTo = ([x, y]) => pointer('mousemove', x, y);
  const click = async (at, button = 1, repeat = 1) => {
    await moveTo(at);
    await pointer('click', '--repeat', repeat, '--delay', 80, button);
  };
  const windows = async () =>
    (await shown.xdotool('search', '--onlyvisible', '--pid', app.child.pid).catch(() => '')).trim().split('\n').filter(Boolean);
  // Clicks and waits for the menu the click opens, a window of its own.
  const openMenu = async (at, button) => {
    const before = await windows();
    await click(at, button);
    await waitFor(async () => (await windows()).some((id) => !before.includes(id)), { what: 'the menu open' });
  };
  // The pointer's gesture on the workspace as the program holds it, null when there is none.
  const gesture = async () => (await ask('workspace')).gesture;
  // Presses at `from`, moves to `to` in steps and, unless `hold`, releases there once the
  // program's gesture passes `landing`. A move is judged against the drop targets drawn so far,
  // and a group's compass is drawn a frame after the pointer reaches the group: until the gesture
  // lands, the pointer moves within the target again.
  const drag = async (from, to, { hold = false, landing }) => {
    await moveTo(from);
    await pointer('mousedown', 1);
    for (let step = 1; step <= 8; ++step)
      await moveTo([from[0] + ((to[0] - from[0]) * step) / 8, from[1] + ((to[1] - from[1]) * step) / 8].map(Math.round));
    let last;
    await waitFor(
      async () => {
        last = await gesture();
        if (last && landing(last)) return true;
        await moveTo([to[0] + 1, to[1]]);
        await moveTo(to);
        return false;
      },
      { what: () => `the drag landing, not ${JSON.stringify(last)}`, intervalMs: 100 },
    );
    if (!hold) await release();
  };
  const release = async () => {
    await pointer('mouseup', 1);
    await waitFor(async () => (await gesture()) === null, { what: 'the gesture ended' });
  };
  // A drag about to drop on `zone` of the group that shows pane `beside`.
  const dropsOn = (zone, beside) => (g) =>
    g.dragged !== null && g.drop?.kind === 'group' && g.drop.zone === zone && g.drop.target === beside;
  const groupOf = async (pane) => (await placed()).groups.find((g) => g.panes.includes(pane));

  before(async () => {
    home = await isolatedHome();
    ({ app, socket } = await startListening(home));
    mainWindow = await shown.windowOf(app.child.pid);
    await shown.xdotool('windowactivate', '--sync', mainWindow).catch(() => {});
    await waitFor(async () => (await ask('state')).controls.every((c) => c.token !== '0'));
  });
  after(async () => {
    await app?.stop();
    await home?.cleanup();
  });

  test('a tab is added from the "+" menu of a group', async () => {
    const add = await control((c) => c.label === 'Add Panel as Tab' && c.pane_id === 1, '"+" of the first group');
    await openMenu(await onScreen(workspaceSurface, ...centreOf(add)));
    // The menu opens under the pointer; its first row is "Chart".
    await pointer('key', 'Down', 'Return');
    const ws = await waitFor(async () => {
      const current = await layout();
      return current.panes.length === 2 && current;
    });
    assert.deepEqual(ws.nodes, [{ kind: 'tabs', panes: [1, 2], active: 1 }]);
    assert.equal(ws.panes[1].kind, 'chart');
  });

  test('a tab dropped on a compass arrow splits, and on its centre joins the group', async () => {
    const group = await groupOf(2);
    const centre = [group.content.x + group.content.w / 2, group.content.y + group.content.h / 2];
    const tab = await onScreen(workspaceSurface, ...centreOf(await tabOf(2)));
    const rightArrow = await onScreen(workspaceSurface, centre[0] + 40, centre[1]);
    await drag(tab, rightArrow, { hold: true, landing: dropsOn('right', 1) });
    await shown.saveSettledScreenshot('workspace-drag', probe(rightArrow));
    await release();
    let ws = await layout();
    assert.equal(ws.nodes[ws.root].kind, 'split');
    assert.equal(ws.nodes[ws.root].direction, 'row');
    assert.equal((await placed()).groups.length, 2);

    // Back into the first group through the centre of its compass.
    const first = await groupOf(1);
    const firstCentre = await onScreen(workspaceSurface, first.content.x + first.content.w / 2, first.content.y + first.content.h / 2);
    await drag(await onScreen(workspaceSurface, ...centreOf(await tabOf(2))), firstCentre, { landing: dropsOn('center', 1) });
    ws = await layout();
    assert.equal(ws.nodes[ws.root].kind, 'tabs');
    assert.deepEqual([...ws.nodes[ws.root].panes].sort(), [1, 2]);

    // And out again, to the bottom of the group this time.
    const joined = await groupOf(1);
    const below = await onScreen(workspaceSurface, joined.content.x + joined.content.w / 2, joined.content.y + joined.content.h / 2 + 40);
    await drag(await onScreen(workspaceSurface, ...centreOf(await tabOf(2))), below, { landing: dropsOn('bottom', 1) });
    ws = await layout();
    assert.equal(ws.nodes[ws.root].direction, 'column');
  });

  test('Escape during a drag puts everything back', async () => {
    const before = await layout();
    const first = await groupOf(1);
    const target = await onScreen(workspaceSurface, first.content.x + first.content.w / 2, first.content.y + first.content.h / 2);
    await drag(await onScreen(workspaceSurface, ...centreOf(await tabOf(2))), target, { hold: true, landing: dropsOn('center', 1) });
    await pointer('key', 'Escape');
    // The drag ends at the key, before the button is let go, and nothing is dropped.
    await waitFor(async () => (await gesture()) === null, { what: 'Escape to end the drag' });
    await release();
    assert.deepEqual((await layout()).nodes, before.nodes);
  });

  test('the divider resizes the split, and a double-click on it evens it out', async () => {
    const [divider] = (await placed()).dividers;
    const middle = [divider.rect.x + divider.rect.w / 2, divider.rect.y + divider.rect.h / 2];
    const from = await onScreen(workspaceSurface, ...middle);
    await drag(from, [from[0], from[1] - 200], { landing: (g) => g.resizing });
    const ws = await layout();
    const ratio = ws.nodes[ws.root].ratio;
    assert.ok(ratio < 0.4 && ratio >= 0.1, `ratio ${ratio}`);
    const [moved] = (await placed()).dividers;
    await click(await onScreen(workspaceSurface, moved.rect.x + moved.rect.w / 2, moved.rect.y + moved.rect.h / 2), 1, 2);
    await waitFor(async () => {
      const current = await layout();
      return current.nodes[current.root].ratio === 0.5;
    }, { what: 'the double-click to even the split out' });
  });

  test('a double-click on a tab renames it in place', async () => {
    await click(await onScreen(workspaceSurface, ...centreOf(await tabOf(1))), 1, 2);
    let seen;
    await waitFor(async () => {
      const state = await ask('state');
      seen = JSON.stringify([state.native_ui, state.controls.filter((c) => c.pane_id === 1).map((c) => [c.label, c.input_field])]);
      return state.controls.some((c) => c.pane_id === 1 && c.input_field !== null);
    }, { what: () => `the tab editing its title: ${seen}` });
    await pointer('type', '--delay', 30, 'Daily');
    await pointer('key', 'Return');
    const ws = await waitFor(async () => {
      const current = await layout();
      return current.panes.find((p) => p.id === 1).title === 'Daily' && current;
    });
    assert.equal(ws.panes.find((p) => p.id === 2).title, '');
    await shown.saveSettledScreenshot('workspace', probe(await onScreen(0, 4, 400)));
  });

  test('a pane pops out to its own window and docks back', async () => {
    // The tab's menu: Split Right, Split Down, Link Group, Rename Tab…, Pop Out to Window.
    await openMenu(await onScreen(workspaceSurface, ...centreOf(await tabOf(2))), 3);
    await pointer('key', 'Down', 'Down', 'Down', 'Down', 'Down', 'Return');
    const { windows } = await waitFor(async () => {
      const current = await ask('workspace');
      return current.windows.length === 1 && current;
    });
    assert.equal(windows[0].pane_id, 2);
    assert.equal((await layout()).panes.find((p) => p.id === 2).floating, true);

    const ids = await shown.windowsOf(app.child.pid, 2);
    const popout = ids.find((id) => id !== mainWindow);
    const dock = await control((c) => c.surface === popoutSurface && c.label === 'Dock Pane', '"Dock Pane" of the popout');
    const area = await shown.clientArea(popout);
    await click([Math.round(area.x + dock.x + dock.width / 2), Math.round(area.y + dock.y + dock.height / 2)]);
    const ws = await waitFor(async () => {
      const current = await ask('workspace');
      return current.windows.length === 0 && current.workspace;
    });
    assert.equal(ws.panes.find((p) => p.id === 2).floating, false);
  });

  test('a tab closes from its close button', async () => {
    const before = await layout();
    const close = await control((c) => c.surface === workspaceSurface && c.pane_id === 2 && c.label === 'Close Tab', 'close button of pane 2');
    await click(await onScreen(workspaceSurface, ...centreOf(close)));
    const ws = await waitFor(async () => {
      const current = await layout();
      return current.panes.length === before.panes.length - 1 && current;
    });
    assert.deepEqual(ws.panes.map((p) => p.id), [1]);
    assert.equal(ws.nodes[ws.root].kind, 'tabs');
  });

  test('a watchlist row of the sidebar offers its menu and opens its chart', async () => {
    const sidebar = 1;
    const row = await control((c) => c.surface === sidebar && c.label === 'MSFT', 'the MSFT row of the sidebar');
    const at = await onScreen(sidebar, ...centreOf(row));
    await openMenu(at, 3);
    await shown.saveSettledScreenshot('workspace-sidebar-menu', probe(at));
    // "Open Chart" is the first item.
    await pointer('key', 'Down', 'Return');
    const ws = await waitFor(async () => {
      const current = await layout();
      return current.panes[0].symbol === 'MSFT' && current;
    });
    assert.equal(ws.panes.length, 1);
  });
});

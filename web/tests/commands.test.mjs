// Every command works by mouse, by keyboard (reached with Tab from "Start" in the desktop's tab
// order, then Space or Enter, the arrow keys on options and the speed bar) and by touch, with the
// desktop's effect; and the tab order is the desktop's.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  canvasDigest, committedDigest, frameLineAt, lacks, launch, skipUnless, withPage,
} from './support.mjs';

const ResetReadouts = ['26', '9', '2022', ' Stunden:  23'];

// The commands by the names the tests know them: the control and how the keyboard works it (their
// accessible names and roles: tests/results/accessible-names.tsv, accessibility.test.mjs).
const Controls = {
  Simulation: { id: 'Button6' },
  Info: { id: 'Button7' },
  Start: { id: 'Button1' },
  Pause: { id: 'Button3' },
  Weiter: { id: 'Button4' },
  Reset: { id: 'Button5' },
  Ende: { id: 'Button2' },
  // Tab enters an option group at its selected button; the arrow keys select the other one.
  nein: { id: 'RadioButton2', tabTo: 'RadioButton1', keys: ['ArrowRight'] },
  ja: { id: 'RadioButton1', tabTo: 'RadioButton2', keys: ['ArrowLeft'] },
  gekippt: { id: 'RadioButton4', tabTo: 'RadioButton3', keys: ['ArrowDown'] },
  'vor dem 26.9.2022': { id: 'CheckBox1' },
  'nach dem 26.9.2022': { id: 'CheckBox2' },
  faster: { id: 'ScrollBar1', keys: ['ArrowRight'], at: 'right' },
  slower: { id: 'ScrollBar1', keys: ['ArrowLeft'], at: 'left' },
};

// Where a pointer lands on a control: its middle, or for the speed bar the track near one end,
// away from the thumb.
function pointAt(control) {
  return (box) => {
    const y = box.y + box.height / 2;
    if (control.at === 'right') return { x: box.x + box.width - 4, y };
    if (control.at === 'left') return { x: box.x + 4, y };
    return { x: box.x + box.width / 2, y };
  };
}

// Focuses "Start" and presses Tab as often as the stops before the control in the window's tab
// order (the description's) ask; the control must then have the focus. Stops are the controls
// shown and enabled, of an option group its selected button.
async function tabTo(page, id) {
  const presses = await page.evaluate((target) => {
    const stops = window.velkara.description().tabOrder.filter((stop) => {
      const node = document.getElementById(stop);
      return node && node.getClientRects().length > 0 && !node.disabled &&
        (node.type !== 'radio' || node.checked);
    });
    document.getElementById('Button1').focus();
    return stops.indexOf(target);
  }, id);
  assert.ok(presses >= 0, `${id} is no tab stop now`);
  if (presses > 0) await page.press('Tab', presses);
  assert.equal(await page.focused(), id, `${id} is the tab stop ${presses} after Start`);
}

// Works a command by one way of input.
const Inputs = {
  async mouse(page, control) {
    await page.click(`#${control.id}`, pointAt(control));
  },
  async touch(page, control) {
    await page.tap(`#${control.id}`, pointAt(control));
  },
  async space(page, control) {
    await tabTo(page, control.tabTo || control.id);
    for (const key of control.keys || ['Space']) await page.press(key);
  },
  async enter(page, control) {
    await tabTo(page, control.tabTo || control.id);
    for (const key of control.keys || ['Enter']) await page.press(key);
  },
};

async function stepCount(page) {
  return (await page.state()).stepCount;
}

async function waitForSteps(page, atLeast) {
  await page.waitFor((n) => window.velkara.state().stepCount >= n, atLeast);
}

function checked(page, id) {
  return page.checked(`#${id}`);
}

// command, the commands run first by mouse, the check of its effect, the ways of input that
// apply (Enter works buttons only: it neither ticks a box nor moves a bar).
const Buttons = ['mouse', 'touch', 'space', 'enter'];
const Others = ['mouse', 'touch', 'space'];
const Rows = [
  ['Simulation', [], Buttons, async ({ page, method }) => {
    const s = await page.state();
    assert.equal(s.infoShown, false);
    assert.equal(s.running, false);
    if (method === 'space' || method === 'enter') {
      // The focus does not fall out of the window with the hidden panel: "Info" takes it.
      assert.equal(await page.focused(), 'Button7');
    }
  }],
  ['Info', ['Simulation'], Buttons, async ({ page }) => {
    assert.equal((await page.state()).infoShown, true);
    assert.ok(await page.visible('#Button6'));
  }],
  ['Start', ['Simulation'], Buttons, async ({ page }) => {
    await waitForSteps(page, 1000);
    const s = await page.state();
    assert.equal(s.running, true);
    assert.equal(s.paused, false);
  }],
  ['Pause', ['Simulation', 'Start'], Buttons, async ({ page, method }) => {
    const s = await page.state();
    assert.equal(s.paused, true);
    assert.deepEqual([s.pauseShown, s.continueShown], [false, true]);
    const held = s.stepCount;
    await page.wait(200);
    const later = await page.state();
    assert.equal(later.stepCount, held, 'no step while paused');
    // A held run waits for input: the page schedules no slice while it is held (a page that
    // polled would keep a core busy, on a tablet a warm case and a flat battery).
    assert.equal(later.slicesScheduled, s.slicesScheduled, 'no slice scheduled while paused');
    if (method === 'space' || method === 'enter') {
      assert.equal(await page.focused(), 'Button4',
        '"Weiter" takes the focus at the place of "Pause"');
    }
  }],
  ['Weiter', ['Simulation', 'Start', 'Pause'], Buttons, async ({ page, method }) => {
    const s = await page.state();
    assert.equal(s.paused, false);
    assert.deepEqual([s.pauseShown, s.continueShown], [true, false]);
    await waitForSteps(page, s.stepCount + 1000);
    if (method === 'space' || method === 'enter') {
      assert.equal(await page.focused(), 'Button3');
    }
  }],
  ['Reset', ['Simulation', 'Start'], Buttons, async ({ page, initialView }) => {
    const s = await page.state();
    assert.equal(s.running, false);
    assert.deepEqual(s.readouts, ResetReadouts);
    assert.equal(await canvasDigest(page), initialView, 'both markers at the impact point');
    const held = s.stepCount;
    await page.wait(100);
    assert.equal(await stepCount(page), held, 'the run has ended');
  }],
  ['Ende', ['Simulation', 'Start'], Buttons, async ({ page }) => {
    // A tap's click may reach the page after the driver has returned.
    await page.waitFor(() => window.velkara.state().ended);
    const s = await page.state();
    assert.equal(s.ended, true);
    assert.equal(s.running, false);
    const held = s.stepCount;
    await page.wait(100);
    assert.equal(await stepCount(page), held, 'the run has ended');
    assert.ok(await page.visible('#ended[role=status]'), 'the page says it has ended');
    const enabled = await page.evaluate(() =>
      document.querySelectorAll('#client button:enabled, #client input:enabled').length);
    assert.equal(enabled, 0, 'every control disabled');
  }],
  ['nein', ['Simulation'], Others, async ({ page, initialView }) => {
    assert.deepEqual([await checked(page, 'RadioButton1'), await checked(page, 'RadioButton2')],
      [false, true]);
    assert.ok(initialView, 'the view the page opened with was read');
    assert.notEqual(await canvasDigest(page), initialView, 'the background without curves');
    // The other group keeps its selection.
    assert.equal(await checked(page, 'RadioButton3'), true);
  }],
  ['ja', ['Simulation', 'nein'], Others, async ({ page }) => {
    assert.deepEqual([await checked(page, 'RadioButton1'), await checked(page, 'RadioButton2')],
      [true, false]);
    // With the curves back the first composition is the committed one.
    const s = await page.runExactly(500);
    assert.equal(s.frameDigest, frameLineAt(committedDigest(25, false), 500));
  }],
  ['gekippt', ['Simulation'], Others, async ({ page }) => {
    assert.deepEqual([await checked(page, 'RadioButton3'), await checked(page, 'RadioButton4')],
      [false, true]);
    assert.equal(await checked(page, 'RadioButton1'), true);
    await page.fill('#ScrollBar1', 100);
    const s = await page.runExactly(500);
    assert.equal(s.frameDigest, frameLineAt(committedDigest(100, true), 500));
  }],
  ['vor dem 26.9.2022', ['Simulation'], Others, async ({ page }) => {
    assert.equal(await checked(page, 'CheckBox1'), false);
    assert.equal(await checked(page, 'CheckBox2'), true);
    // The compositions leave the blue marker out (at step 20000 the two moons stand a pixel
    // apart, so the red ring no longer hides all of the blue one).
    const s = await page.runExactly(20000);
    const committed = frameLineAt(committedDigest(25, false), 20000);
    assert.notEqual(s.frameDigest.split(' ')[2], committed.split(' ')[2]);
  }],
  ['nach dem 26.9.2022', ['Simulation'], Others, async ({ page }) => {
    assert.equal(await checked(page, 'CheckBox1'), true);
    assert.equal(await checked(page, 'CheckBox2'), false);
  }],
  ['faster', ['Simulation'], Others, async ({ page }) => {
    assert.equal((await page.state()).speed, 26, 'one unit, not a jump to the pointer');
  }],
  ['slower', ['Simulation'], Others, async ({ page }) => {
    assert.equal((await page.state()).speed, 24);
  }],
];
// The rows whose check compares the view with the one the page opened with: only for them is that
// view read (a digest of the whole canvas, a tenth of a second and more in some engines).
const ComparedWithInitialView = new Set(['Reset', 'nein']);

// One browser for both groups of tests: each test opens a page of its own in it.
let browser;
before(async () => {
  browser = await launch();
});
after(async () => browser?.close());

describe('commands', () => {
  for (const [command, first, methods, check] of Rows) {
    for (const method of methods) {
      test(`${command} by ${method}`, skipUnless(method === 'touch' ? lacks('touch') : ''),
        async () => {
          await withPage(browser, { touch: method === 'touch' }, async (page) => {
            const initialView = ComparedWithInitialView.has(command)
              ? await canvasDigest(page) : null;
            for (const name of first) {
              await Inputs.mouse(page, Controls[name]);
              if (name === 'Start') await waitForSteps(page, 1);
            }
            await Inputs[method](page, Controls[command]);
            await check({ page, method, initialView });
          });
        });
    }
  }

  test('a click on the selected option runs nothing', async () => {
    await withPage(browser, {}, async (page) => {
      await page.click('#Button6');
      const before = (await page.state()).frameSerial;
      await page.click('#RadioButton1');
      await page.click('#RadioButton3');
      assert.equal((await page.state()).frameSerial, before);
    });
  });

  test('the speed bar stays within 1 and 100', async () => {
    await withPage(browser, {}, async (page) => {
      await page.click('#Button6');
      for (const [value, key, expected] of [['1', 'ArrowLeft', 1], ['100', 'ArrowRight', 100],
        ['1', 'Home', 1], ['100', 'End', 100]]) {
        await page.fill('#ScrollBar1', value);
        await page.press(key);
        assert.equal((await page.state()).speed, expected, `${key} at ${value}`);
      }
    });
  });

  test('typing into the hour field stays until the run writes it again', async () => {
    await withPage(browser, {}, async (page) => {
      await page.click('#Button6');
      await page.click('#Edit1');
      await page.evaluate(() => document.getElementById('Edit1').select());
      await page.type('getippt');
      await page.wait(100);
      assert.equal(await page.value('#Edit1'), 'getippt');
      // The date fields take no typing.
      await page.click('#Edit2');
      await page.press('7');
      assert.equal((await page.state()).readouts[0], '26');
      const s = await page.runExactly(1);
      assert.deepEqual(s.readouts, ResetReadouts);
    });
  });
});

describe('tab order', () => {
  // The desktop's tab stops from "Start": hidden controls passed over ("Weiter" at start, the
  // info panel's "Simulation" once hidden), each option group entered at its selected button.
  const WithInfo = ['Button1', 'Button3', 'Button2', 'Button5', 'RadioButton1', 'Edit2', 'Edit3',
    'Edit4', 'ScrollBar1', 'RadioButton3', 'CheckBox1', 'CheckBox2', 'Edit1', 'Button7', 'Button6'];
  const cases = [
    ['at start, the info panel shown', [], WithInfo],
    ['the info panel hidden', ['Simulation'], WithInfo.slice(0, -1)],
    ['paused, "nein" and "gekippt" selected', ['Simulation', 'Start', 'Pause', 'nein', 'gekippt'],
      ['Button1', 'Button4', 'Button2', 'Button5', 'RadioButton2', 'Edit2', 'Edit3', 'Edit4',
        'ScrollBar1', 'RadioButton4', 'CheckBox1', 'CheckBox2', 'Edit1', 'Button7']],
  ];
  for (const [title, first, expected] of cases) {
    test(title, async () => {
      await withPage(browser, {}, async (page) => {
        for (const name of first) await Inputs.mouse(page, Controls[name]);
        // The first activation leaves the focus on "Start".
        if (first.length === 0) assert.equal(await page.focused(), 'Button1');
        await page.focus('#Button1');
        const visited = [];
        for (let i = 0; i < expected.length; ++i) {
          visited.push(await page.focused());
          await page.press('Tab');
        }
        assert.deepEqual(visited, expected);
      });
    });
  }
});

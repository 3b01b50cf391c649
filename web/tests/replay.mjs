// A replay through the page's controls: commands given as a user gives them (the driver's click,
// the pointer held on the speed bar's thumb, the bar's input event, keys typed into the hour field),
// once the page's run has reached their step, with the page's own slices held so that the steps
// come exactly; after every command and every composition what the page shows is read off its
// elements and the view's canvas, and recorded as model/Scenario.cpp records it.

import assert from 'node:assert/strict';

// A composition every this many steps (the model's StepsPerFrame).
const StepsPerFrame = 500;

// The keys of the records' "key" commands, as the driver names them.
const Keys = { Tab: 'Tab', Backtab: 'Shift+Tab', Space: 'Space', Left: 'ArrowLeft',
  Right: 'ArrowRight' };

// The commands of a record: [step, what, component, value] from "C <step> <what> ...".
export function commandsOf(record) {
  return record.split('\n').filter((line) => line.startsWith('C ')).map((line) => {
    const [, step, what, ...rest] = line.split(' ');
    if (what === 'type') return { step: Number(step), what, text: rest.join(' ') };
    if (['speed', 'drag', 'arrow', 'track'].includes(what)) {
      return { step: Number(step), what, value: rest[0] };
    }
    return { step: Number(step), what, component: rest[0], value: rest[1] };
  });
}

// In the page: steps until the run has reached `target`, is not stepping, or has composed (then
// `composed`); `target` null takes none. Then what the window shows, read off its elements and the
// view's canvas.
function turn(target, stepsPerFrame) {
  const hooks = window.velkara;
  let composed = false;
  if (target !== null) {
    const s = hooks.state();
    if (s.running && !s.paused && s.stepCount < target) {
      hooks.step(target - s.stepCount);
      composed = hooks.state().stepCount % stepsPerFrame === 0;
    }
  }
  const { running, paused, stepCount } = hooks.state();
  const shown = { closed: document.body.classList.contains('ended') };
  if (!shown.closed) {
    const view = document.getElementById('PaintBox1');
    const box = view.getBoundingClientRect();
    const seen = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    if (seen !== view) {
      shown.view = 'covered';
    } else {
      // FNV-1a 64 of the canvas as the digest hashes a frame (support.mjs, canvasDigest).
      const copy = document.createElement('canvas');
      copy.width = view.width;
      copy.height = view.height;
      const context = copy.getContext('2d', { willReadFrequently: true });
      context.drawImage(view, 0, 0);
      const { data } = context.getImageData(0, 0, copy.width, copy.height);
      let hi = 0xcbf29ce4;
      let lo = 0x84222325;
      const step = (byte) => {
        lo = (lo ^ byte) >>> 0;
        const low = lo * 0x1b3;
        hi = (hi * 0x1b3 + lo * 0x100 + Math.floor(low / 0x100000000)) >>> 0;
        lo = low >>> 0;
      };
      for (let i = 0; i < data.length; i += 4) {
        step(data[i + 2]);
        step(data[i + 1]);
        step(data[i]);
        step(0xff);
      }
      shown.view = hi.toString(16).padStart(8, '0') + lo.toString(16).padStart(8, '0');
    }
    const desc = hooks.description();
    shown.readouts = desc.readouts.map((name) => document.getElementById(name).value);
    shown.speed = Number(document.getElementById('ScrollBar1').value);
    shown.buttons = [];
    shown.checked = [];
    for (const c of desc.components) {
      const control = document.getElementById(c.name);
      if (c.kind === 'Button' && control.getClientRects().length > 0) {
        shown.buttons.push((control.disabled ? '-' : '') + control.textContent);
      } else if ((c.kind === 'RadioButton' || c.kind === 'CheckBox') && control.checked) {
        shown.checked.push(control.parentElement.textContent);
      }
    }
    shown.description = document.getElementById('describe-PaintBox1').textContent;
    // The control with the keyboard focus, by its component's name.
    const focused = document.activeElement;
    shown.focus = focused && desc.components.some((c) => c.name === focused.id) ? focused.id : '';
  }
  return { running, paused, stepCount, composed, shown };
}

// Where the speed bar's thumb lies when it shows `value` [CSS pixel in the viewport].
function thumbAt(value) {
  const bar = document.getElementById('ScrollBar1');
  const speed = window.velkara.description().speed;
  const box = bar.getBoundingClientRect();
  const scale = box.width / bar.offsetWidth || 1;
  const travel = bar.offsetWidth - 2 * speed.arrow - speed.thumb;
  const x = speed.arrow + ((value - speed.min) / (speed.max - speed.min)) * travel + speed.thumb / 2;
  return { x: box.left + x * scale, y: box.top + box.height / 2 };
}

// Where a click on the speed bar's left (-1) or right (1) arrow button, or on its track beside the
// thumb, lands [CSS pixel in the viewport].
function speedPartAt(part, towards) {
  const bar = document.getElementById('ScrollBar1');
  const speed = window.velkara.description().speed;
  const box = bar.getBoundingClientRect();
  const scale = box.width / bar.offsetWidth || 1;
  const width = bar.offsetWidth;
  const travel = width - 2 * speed.arrow - speed.thumb;
  const thumbLeft = speed.arrow +
    ((Number(bar.value) - speed.min) / (speed.max - speed.min)) * travel;
  let x;
  if (part === 'arrow') x = towards < 0 ? speed.arrow / 2 : width - speed.arrow / 2;
  else if (towards < 0) x = (speed.arrow + thumbLeft) / 2;
  else x = (thumbLeft + speed.thumb + width - speed.arrow) / 2;
  return { x: box.left + x * scale, y: box.top + box.height / 2 };
}

// The record's lines as model/Scenario.cpp writes them (shownLine, frameShownLine, ShownRecord).
export class ShownRecord {
  constructor() {
    this.text = '';
    this.description = '';
  }

  command(command, stepCount) {
    const what = command.what === 'press' ? `press ${command.component}`
      : command.what === 'set' ? `set ${command.component} ${command.value}`
        : command.what === 'release' ? 'release'
          : command.what === 'type' ? `type ${command.text}`
            : command.what === 'key' ? `key ${command.component}` : `${command.what} ${command.value}`;
    this.text += `C ${stepCount} ${what}\n`;
  }

  static readouts(shown) {
    const [day, month, year, hour] = shown.readouts;
    return ` view ${shown.view} date ${day}.${month}.${year} hour "${hour}"`;
  }

  window(step, shown) {
    this.text += shown.closed ? `W ${step} closed\n`
      : `W ${step}${ShownRecord.readouts(shown)} speed ${shown.speed} buttons ` +
        `${shown.buttons.join(',')} checked ${shown.checked.join(',')} focus ${shown.focus}\n`;
    this.describe(step, shown);
  }

  frame(step, shown) {
    this.text += `F ${step}${ShownRecord.readouts(shown)}\n`;
    this.describe(step, shown);
  }

  describe(step, shown) {
    if (shown.closed || shown.description === this.description) return;
    this.description = shown.description;
    this.text += `D ${step} ${this.description}\n`;
  }
}

// Replays `commands` through the page's controls; returns the record.
export async function replay(page, commands) {
  await page.evaluate(() => window.velkara.hold(true));
  const record = new ShownRecord();
  let dragging = null; // where the pointer holds the thumb
  for (const command of commands) {
    let now = await page.evaluate(turn, null, StepsPerFrame);
    while (now.running && !now.paused && now.stepCount < command.step) {
      now = await page.evaluate(turn, command.step, StepsPerFrame);
      if (now.composed) record.frame(now.stepCount, now.shown);
    }
    record.command(command, now.stepCount);
    const selector = `#${command.component}`;
    if (command.what === 'press') {
      await page.click(selector);
    } else if (command.what === 'set') {
      // A click ticks or unticks a box, and selects an option button that is not yet selected.
      if ((await page.checked(selector)) !== (command.value === '1')) await page.click(selector);
    } else if (command.what === 'speed') {
      // As the keyboard or the end of a drag leave the bar: its value, then its input event.
      await page.evaluate((value) => {
        const bar = document.getElementById('ScrollBar1');
        bar.value = value;
        bar.dispatchEvent(new Event('input', { bubbles: true }));
        bar.dispatchEvent(new Event('change', { bubbles: true }));
      }, command.value);
    } else if (command.what === 'drag') {
      if (!dragging) {
        const speed = Number(await page.value('#ScrollBar1'));
        dragging = await page.evaluate(thumbAt, speed);
        await page.pointerDown(dragging.x, dragging.y);
      }
      dragging = { ...(await page.evaluate(thumbAt, Number(command.value))), y: dragging.y };
      await page.moveTo(dragging.x, dragging.y);
    } else if (command.what === 'release') {
      await page.pointerUp();
      dragging = null;
    } else if (command.what === 'arrow' || command.what === 'track') {
      const { x, y } = await page.evaluate(speedPartAt, command.what, Number(command.value));
      await page.clickAt(x, y);
    } else if (command.what === 'key') {
      await page.press(Keys[command.component]);
    } else if (command.what === 'type') {
      // A click into the field, its text deleted from the end, the new one typed.
      await page.click('#Edit1');
      await page.press('End');
      const length = (await page.value('#Edit1')).length;
      if (length > 0) await page.press('Backspace', length);
      await page.type(command.text);
    }
    // A Start that begins a run is read after the run's first step, as the desktop's run loop
    // first handles its events then.
    const starting = !now.running && ((command.what === 'press' && command.component === 'Button1') ||
      (command.what === 'key' && command.component === 'Space' && now.shown.focus === 'Button1'));
    const handled = await page.evaluate(turn, starting ? 1 : null, StepsPerFrame);
    record.window(handled.stepCount, handled.shown);
  }
  return record.text + (await page.evaluate(() => window.velkara.state().stateLine)) + '\n';
}

// The first lines in which `got` differs from `expected`, for a failure's message.
export function assertSameRecord(got, expected) {
  if (got !== expected) {
    const gotLines = got.split('\n');
    const want = expected.split('\n');
    const first = want.findIndex((line, i) => gotLines[i] !== line);
    assert.deepEqual(gotLines.slice(first, first + 3), want.slice(first, first + 3),
      `first difference at line ${first + 1}`);
  }
  assert.equal(got, expected);
}


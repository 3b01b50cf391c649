// The scripted runs through the page's controls: each committed record of tests/results/scenario-*
// holds its commands ("C <step> press|set|speed ..."); each is given through the control, by the
// driver's click or the speed bar's input event, once the page's run has reached the step, with the
// page's own slices held so that the steps come exactly. The run's record must equal the committed one byte
// for byte, as the digest tool's replay on the shared run and the desktop window's must.

import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launch, repoDir, withPage } from './support.mjs';

const resultsDir = resolve(repoDir, 'tests/results');
const Scenarios = readdirSync(resultsDir).filter((file) => /^scenario-.*\.txt$/.test(file));

// The commands of a record: [step, what, component, value] from "C <step> <what> ...".
function commandsOf(record) {
  return record.split('\n').filter((line) => line.startsWith('C ')).map((line) => {
    const [, step, what, ...rest] = line.split(' ');
    if (what === 'speed') return { step: Number(step), what, value: rest[0], line };
    return { step: Number(step), what, component: rest[0], value: rest[1], line };
  });
}

// Takes steps until the run has reached `step` or is not stepping.
async function stepTo(page, step) {
  return page.evaluate((target) => {
    const hooks = window.velkara;
    for (;;) {
      const s = hooks.state();
      if (!s.running || s.paused || s.stepCount >= target) return s.stepCount;
      hooks.step(target - s.stepCount);
    }
  }, step);
}

async function give(page, command) {
  if (command.what === 'press') {
    await page.click(`#${command.component}`);
  } else if (command.what === 'set') {
    // A click ticks or unticks a box, and selects an option button that is not yet selected.
    const selector = `#${command.component}`;
    if ((await page.checked(selector)) !== (command.value === '1')) await page.click(selector);
  } else {
    // As the keyboard or a drag moves the bar: its value, then its input event.
    await page.evaluate((value) => {
      const bar = document.getElementById('ScrollBar1');
      bar.value = value;
      bar.dispatchEvent(new Event('input', { bubbles: true }));
      bar.dispatchEvent(new Event('change', { bubbles: true }));
    }, command.value);
  }
}

describe('scripted runs through the page\'s controls', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => browser?.close());

  for (const file of Scenarios) {
    test(file, async () => {
      const expected = readFileSync(resolve(resultsDir, file), 'utf8');
      await withPage(browser, {}, async (page) => {
        await page.evaluate(() => {
          window.velkara.hold(true);
          window.velkara.trace(true);
        });
        const take = () => page.evaluate(() => window.velkara.takeTrace());
        let record = '';
        for (const command of commandsOf(expected)) {
          const stepCount = await stepTo(page, command.step);
          record += await take();
          record += command.line.replace(/^C \d+/, `C ${stepCount}`) + '\n';
          await give(page, command);
          record += await take();
        }
        record += (await page.evaluate(() => window.velkara.state().stateLine)) + '\n';
        if (record !== expected) {
          const got = record.split('\n');
          const want = expected.split('\n');
          const first = want.findIndex((line, i) => got[i] !== line);
          assert.deepEqual(got.slice(first, first + 3), want.slice(first, first + 3),
            `first difference at line ${first + 1}`);
        }
        assert.equal(record, expected);
      });
    });
  }
});

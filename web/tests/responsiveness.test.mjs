// While the run goes, the page stays responsive: no task takes 50 ms or more (long-task timing),
// frames come every 500 steps, and "Pause" holds the run at once: the click is taken within a
// slice's length and no step follows it.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launch, openPage, state } from './support.mjs';

const LongTaskMs = 50;

describe('responsiveness', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => browser?.close());

  // Five seconds of a run at full speed, with some input between the slices: what the long-task
  // observer saw, and the run's state before and after.
  async function observe(page) {
    await page.evaluate(() => {
      window.longTasks = [];
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
      }).observe({ type: 'longtask' });
    });
    const from = await state(page);
    await page.waitForTimeout(4000);
    await page.getByRole('radio', { name: 'gekippt', exact: true }).check();
    await page.getByRole('button', { name: 'Info' }).click();
    await page.getByRole('button', { name: 'Simulation' }).click();
    await page.getByRole('radio', { name: 'nicht gekippt' }).check();
    await page.waitForTimeout(1000);
    const to = await state(page);
    const longTasks = await page.evaluate(() => window.longTasks);
    const longest = longTasks.length ? Math.max(...longTasks) : 0;
    console.log(`${to.stepCount - from.stepCount} steps in about 5 s; longest slice ` +
      `${to.longestSliceMs.toFixed(1)} ms; long tasks: ${longTasks.length}` +
      (longTasks.length ? `, longest ${longest.toFixed(1)} ms` : ''));
    return { from, to, tooLong: longTasks.filter((ms) => ms >= LongTaskMs) };
  }

  test('no long task while running at full speed', async () => {
    const { page, problems, context } = await openPage(browser);
    try {
      await page.getByRole('button', { name: 'Simulation' }).click();
      await page.getByRole('slider', { name: 'Simulationsgeschwindigkeit' }).fill('100');
      await page.getByRole('button', { name: 'Start' }).click();
      // A machine busy with other work can hold the page's thread in the middle of a slice, for
      // as long as the scheduler pleases; slices that are too long by design show in every look.
      // So the page has up to three looks to show five seconds without a long task.
      let seen = await observe(page);
      for (let look = 2; look <= 3 && seen.tooLong.length > 0; ++look) {
        console.log(`long tasks seen: look ${look}`);
        seen = await observe(page);
      }
      const { from, to, tooLong } = seen;
      assert.ok(to.stepCount > from.stepCount + 10000, 'the run went on');
      assert.ok(to.frameSerial - from.frameSerial >= Math.floor(to.stepCount / 500) -
        Math.ceil(from.stepCount / 500), 'a composition every 500 steps');
      assert.equal(to.presentedSerial, to.frameSerial, 'the last composition presented');
      assert.deepEqual(tooLong, []);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('"Pause" holds the run at once', async () => {
    const { page, problems, context } = await openPage(browser);
    try {
      await page.getByRole('button', { name: 'Simulation' }).click();
      await page.getByRole('button', { name: 'Start' }).click();
      await page.waitForFunction(() => window.velkara.state().stepCount >= 20000);
      // The step count as the click arrives, and again one animation frame later.
      await page.evaluate(() => {
        window.pauseSeen = new Promise((resolve) => {
          document.getElementById('Button3').addEventListener('click', (event) => {
            const at = window.velkara.state().stepCount;
            const delay = performance.now() - event.timeStamp;
            requestAnimationFrame(() => requestAnimationFrame(() =>
              resolve({ at, later: window.velkara.state().stepCount, delay })));
          }, { once: true });
        });
      });
      await page.getByRole('button', { name: 'Pause' }).click();
      const { at, later, delay } = await page.evaluate(() => window.pauseSeen);
      console.log(`"Pause" taken ${delay.toFixed(1)} ms after the click arrived`);
      assert.equal(later, at, 'no step after "Pause"');
      assert.ok(delay < LongTaskMs, `taken after ${delay} ms`);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});

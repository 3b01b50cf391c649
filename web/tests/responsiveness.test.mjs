// While the run goes, the page stays responsive by design: each slice calls the module until the
// page's own measure of a slice has passed, each call given the steps that fit its measure of a
// call (counted from the slices' record), the run takes input between its slices, its
// compositions come every 500 steps and are shown, and "Pause" holds the run at once: no step
// follows the click. How long the slices and a click's handling take on a machine is printed here
// and judged by a benchmark (bench/web-long-run.mjs): a machine busy with other work can hold the
// page's thread in the middle of a slice for as long as its scheduler pleases, which no test can
// tell from a slice too long by design.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { engineName, lacks, launch, withPage } from './support.mjs';

describe('responsiveness', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => browser?.close());

  // Five seconds of a run at full speed, with some input between the slices: the longest slice
  // the page timed, what the long-task observer saw (where there is one), and the run's state
  // before and after.
  async function observe(page) {
    const longTaskTiming = !lacks('longTasks');
    await page.evaluate((observeLongTasks) => {
      window.velkara.resetSliceTiming();
      window.longTasks = [];
      if (observeLongTasks) {
        new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
        }).observe({ type: 'longtask' });
      }
    }, longTaskTiming);
    const from = await page.state();
    await page.wait(4000);
    await page.click('#RadioButton4');
    await page.click('#Button7');
    await page.click('#Button6');
    await page.click('#RadioButton3');
    await page.wait(1000);
    const to = await page.state();
    const longTasks = await page.evaluate(() => window.longTasks);
    const longest = longTasks.length ? Math.max(...longTasks) : 0;
    console.log(`${engineName}: ${to.stepCount - from.stepCount} steps in about 5 s; longest ` +
      `slice ${to.longestSliceMs.toFixed(1)} ms` + (longTaskTiming ? `; long tasks: ` +
      `${longTasks.length}${longTasks.length ? `, longest ${longest.toFixed(1)} ms` : ''}` : ''));
    return { from, to };
  }

  test('the run goes on at full speed, input between its slices, its compositions shown', async () => {
    await withPage(browser, {}, async (page) => {
      await page.click('#Button6');
      await page.fill('#ScrollBar1', 100);
      await page.click('#Button1');
      const { from, to } = await observe(page);
      assert.ok(to.stepCount > from.stepCount + 10000, 'the run went on');
      assert.ok(to.frameSerial - from.frameSerial >= Math.floor(to.stepCount / 500) -
        Math.ceil(from.stepCount / 500), 'a composition every 500 steps');
      // The compositions are shown once per display frame; held, the run shows its last one.
      const shown = await page.evaluate(() => new Promise((done) => requestAnimationFrame(() =>
        done(window.velkara.state().presentedSerial))));
      assert.ok(shown > from.frameSerial, 'compositions shown while the run goes');
      await page.click('#Button3');
      const held = await page.state();
      assert.equal(held.presentedSerial, held.frameSerial, 'the last composition presented');
    });
  });

  // The steps a slice gives each call of vk_run follow the page's own measure: the time per step
  // it has seen so far (a running mean over the calls), so that a call takes about its measure of
  // a call, and the slice goes on calling until its own measure has passed. Counted from the
  // slices' record, whatever the machine's speed: a page that gave a call a fixed or a wrong number
  // of steps, or ended its slices early or late, would run several times slower or stall input.
  test('each call of the module is given the steps that fit the page\'s measure', async () => {
    await withPage(browser, {}, async (page) => {
      await page.click('#Button6');
      await page.fill('#ScrollBar1', 100);
      await page.click('#Button1');
      await page.waitFor(() => window.velkara.state().stepCount >= 20000);
      // As many slices as the checks need, however many steps each takes on this machine.
      await page.evaluate(() => window.velkara.recordSlices(true));
      await page.waitFor(() => window.velkara.slicesRecorded() >= 8);
      const slices = await page.evaluate(() => window.velkara.recordSlices(false));
      const { callMs, maxStepsPerCall } = await page.evaluate(() => window.velkara.sliceLimits());
      await page.click('#Button3');
      const calls = slices.flatMap((slice) => slice.calls);
      assert.ok(slices.length >= 8, `${slices.length} slices`);
      const fit = (msPerStep) => Math.max(1, Math.min(maxStepsPerCall, Math.floor(callMs / msPerStep)));
      calls.forEach((call, i) => {
        assert.ok(call.msPerStep > 0, `call ${i}: a measure to go by`);
        assert.equal(call.given, fit(call.msPerStep), `call ${i}: steps given`);
        assert.ok(call.done >= 1 && call.done <= call.given, `call ${i}: ${call.done} steps done`);
        const next = calls[i + 1];
        if (next) {
          const seen = (call.ended - call.began) / call.done;
          assert.equal(next.msPerStep, 0.8 * call.msPerStep + 0.2 * seen, `call ${i + 1}: measure`);
        }
      });
      slices.forEach((slice, i) => {
        const last = slice.calls.length - 1;
        slice.calls.forEach((call, j) => {
          if (j < last) assert.ok(call.ended < slice.deadline, `slice ${i} went on past its time`);
        });
        assert.ok(slice.calls[last].ended >= slice.deadline, `slice ${i} ended before its time`);
      });
      console.log(`${engineName}: ${slices.length} slices, ${calls.length} calls, steps per call ` +
        `${Math.min(...calls.map((c) => c.given))}..${Math.max(...calls.map((c) => c.given))}`);
    });
  });

  test('"Pause" holds the run at once', async () => {
    await withPage(browser, {}, async (page) => {
      await page.click('#Button6');
      await page.click('#Button1');
      await page.waitFor(() => window.velkara.state().stepCount >= 20000);
      // The step count as the click arrives, and again two animation frames later.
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
      await page.click('#Button3');
      const { at, later, delay } = await page.evaluate(() => window.pauseSeen);
      console.log(`${engineName}: "Pause" taken ${delay.toFixed(1)} ms after the click arrived`);
      assert.equal(later, at, 'no step after "Pause"');
    });
  });
});

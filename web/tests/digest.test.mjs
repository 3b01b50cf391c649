// The page shows what the desktop program shows: the module's digest run in the browser gives the
// committed digests line for line, and the page's own run, driven through its controls, presents
// the same frames and writes the same readouts at the same steps.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  assertNoProblems, canvasDigest, committedDigest, digestUpTo, frameLineAt, launch, openPage,
  readoutsAt, withPage,
} from './support.mjs';

// The whole committed run (10^6 steps) takes some seconds in each engine; VELKARA_WEB_DIGEST_STEPS
// shortens it to a prefix when a quicker run is wanted.
const fullSteps = Number(process.env.VELKARA_WEB_DIGEST_STEPS || 1000000);

// One browser for both groups of tests.
let browser;
before(async () => {
  browser = await launch();
});
after(async () => browser?.close());

describe('digest in the browser', () => {
  let opened;
  before(async () => {
    opened = await openPage(browser);
  });
  after(async () => opened?.close());

  for (const [speed, tilted] of [[25, false], [100, true]]) {
    test(`velkara_run_digest ${fullSteps} ${speed} ${tilted ? 1 : 0}`, async () => {
      const expected = committedDigest(speed, tilted);
      const lines = await opened.page.evaluate(
        (s, t, n) => window.velkara.digestLines(s, t, n), speed, tilted, fullSteps);
      // The committed run's lines, or those of its first steps.
      const want = fullSteps === 1000000 ? expected.split('\n') : digestUpTo(expected, fullSteps);
      const got = fullSteps === 1000000 ? lines.split('\n')
        : lines.split('\n').filter((line) => /^[RF] /.test(line));
      const differs = want.findIndex((line, i) => got[i] !== line);
      if (differs >= 0 || got.length !== want.length) {
        const at = differs >= 0 ? differs : Math.min(got.length, want.length);
        assert.fail(`line ${at + 1} of ${want.length}: "${got[at]}", committed "${want[at]}"`);
      }
      assertNoProblems(await opened.problems());
    });
  }
});

// The page's own run: the options set through the controls, N steps through the test hook, then
// the view's canvas and the four fields compared with the committed digest at step N. Steps that
// are no multiple of 500 show the composition before them.
describe('the page run', () => {
  // speed, tilted, steps
  const cases = [
    [25, false, 1],
    [25, false, 500],
    [25, false, 1999],
    [25, false, 20000],
    [100, true, 500],
    [100, true, 12345],
    [100, true, 30000],
  ];
  for (const [speed, tilted, steps] of cases) {
    test(`speed ${speed}, ${tilted ? 'gekippt' : 'nicht gekippt'}, ${steps} steps`, async () => {
      const expected = committedDigest(speed, tilted);
      await withPage(browser, {}, async (page) => {
        await page.click('#Button6');
        if (tilted) await page.check('#RadioButton4');
        await page.fill('#ScrollBar1', speed);
        const after = await page.runExactly(steps);
        assert.equal(after.stepCount, steps);
        assert.equal(after.speed, speed);
        assert.deepEqual(after.readouts, readoutsAt(expected, steps));
        const composed = Math.floor(steps / 500) * 500;
        if (composed === 0) {
          // No composition yet: the view shows the bare background Start selected.
          assert.equal(after.frameDigest, '');
        } else {
          const line = frameLineAt(expected, composed);
          assert.equal(after.frameDigest, line);
          assert.equal(await canvasDigest(page), line.split(' ')[2],
            'the canvas shows the composed frame');
        }
        assert.equal(after.presentedSerial, after.frameSerial, 'the last frame is presented');
      });
    });
  }

  test('the run goes on from where the hook left it, with "Weiter"', async () => {
    const expected = committedDigest(25, false);
    await withPage(browser, {}, async (page) => {
      await page.click('#Button6');
      await page.runExactly(1000);
      // At full speed the run passes the record's 10^6 steps within a second, and on a busy
      // machine a click or a look from the test may take that long. So a task of the test's own
      // runs between each two of the page's slices (both are message tasks, taken in turn) and
      // holds the slices once the run has passed step 3000; "Pause" is clicked then.
      await page.evaluate(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          if (window.velkara.state().stepCount >= 3000) window.velkara.hold(true);
          else channel.port2.postMessage(0);
        };
        channel.port2.postMessage(0);
      });
      await page.click('#Button4');
      await page.waitFor(() => window.velkara.state().stepCount >= 3000);
      await page.click('#Button3');
      await page.evaluate(() => window.velkara.hold(false));
      const paused = await page.state();
      const composed = Math.floor(paused.stepCount / 500) * 500;
      assert.equal(paused.frameDigest, frameLineAt(expected, composed));
      assert.deepEqual(paused.readouts, readoutsAt(expected, paused.stepCount));
    });
  });
});

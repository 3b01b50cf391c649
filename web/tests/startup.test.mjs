// The page's start-up: a module that fails while starting is started afresh, and a page that cannot
// start says so in the window's place, with a button that loads it again; never a half-built
// window. The failures are made on purpose through the page's test hook, ?velkara-fail-starts=N:
// the first N attempts throw once the module is initialised, as a trap in its start-up would;
// ?velkara-hang-starts=N and ?velkara-differ-starts=N make its workers hang or disagree.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { engineName, launch, openPage, pageUrl } from './support.mjs';

// A start-up fault of the engine's own that the page catches as it catches the hooks' (WebKit,
// now and then on a busy machine: the workers' memories differ, a trap, a worker that never
// ends), which costs the page one more attempt.
const EngineFault = new RegExp(['the start-ups in the workers left different memories',
  'the start-up in worker \\d failed: ', 'the start-up in worker \\d took longer than 30 s',
  '^Error: worker \\d: '].join('|'), 'm');

// What a user sees of the page: the window's controls, the notice of a failed start and its
// button, and where the keyboard focus is.
function seen() {
  const shown = (id) => {
    const node = document.getElementById(id);
    return node !== null && node.getClientRects().length > 0;
  };
  const notice = document.getElementById('start-failed');
  return {
    window: shown('window'),
    controls: document.querySelectorAll('#client .component').length,
    simulation: shown('Button6'),
    notice: shown('start-failed') ? notice.innerText.replace(/\s+/g, ' ').trim() : null,
    reload: shown('reload'),
    focused: document.activeElement?.id ?? null,
    navigation: performance.getEntriesByType('navigation')[0]?.type ?? null,
  };
}

describe('start-up', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => browser?.close());

  // The start-up runs in two workers: one that never ends is stopped, two that leave different
  // memories are not believed; either way the page starts afresh.
  const rows = [
    { name: 'first attempt', query: '', attempts: 1 },
    { name: 'one failed attempt, started afresh', query: '?velkara-fail-starts=1', attempts: 2,
      error: (i) => new RegExp(`RuntimeError: .*on purpose \\(attempt ${i + 1}\\)`) },
    { name: 'two failed attempts, started afresh', query: '?velkara-fail-starts=2', attempts: 3,
      error: (i) => new RegExp(`RuntimeError: .*on purpose \\(attempt ${i + 1}\\)`) },
    { name: 'a start-up that never ends, stopped', query: '?velkara-hang-starts=1', attempts: 2,
      error: () => /the start-up in worker 1 took longer than 2 s/ },
    { name: 'start-ups that disagree, not believed', query: '?velkara-differ-starts=2',
      attempts: 3, error: () => /the start-ups in the workers left different memories/ },
  ];
  for (const row of rows) {
    test(`the window starts: ${row.name}`, async () => {
      const opened = await openPage(browser, { query: row.query });
      try {
        const { page, attempts } = opened;
        // The attempts the hook makes fail, each with its error, then one that starts. An
        // engine's own start-up fault, caught by the page like the hook's, adds an attempt: it is
        // said, and it is the page's recovery that the row is about. An attempt that fails
        // otherwise (the hook failing more attempts than asked, say) fails the row.
        const forced = row.attempts - 1;
        assert.ok(attempts.length >= row.attempts, `${attempts.length} attempts`);
        attempts.slice(0, -1).forEach((a, i) => {
          if (i < forced && row.error(i).test(a.error)) return;
          assert.match(a.error, EngineFault, `attempt ${i + 1}`);
          assert.doesNotMatch(a.error, /on purpose/, `attempt ${i + 1}`);
          console.log(`${engineName}: attempt ${i + 1} met a start-up fault of the engine's own,` +
            ` which the page caught: ${a.error.split('\n')[0]}`);
        });
        assert.equal(attempts.at(-1).error, null);
        // One whole window, as a first attempt builds it: every component once, no notice.
        const first = await page.evaluate(seen);
        assert.equal(first.window, true);
        assert.equal(first.notice, null);
        const { components, tabOrder } = await page.evaluate(() => window.velkara.description());
        assert.equal(first.controls, components.length);
        assert.equal(first.focused, tabOrder[0]);
        // And it runs: "Simulation", "Start", the readouts turn, "Pause".
        await page.click('#Button6');
        await page.click('#Button1');
        await page.waitFor(() => window.velkara.state().stepCount >= 1000);
        await page.click('#Button3');
        const state = await page.state();
        assert.equal(state.paused, true);
        assert.equal(await page.visible('#Button4'), true);
        // A failed attempt is no problem the page reports: the record says it, the console's
        // information line too, and nothing else.
        assert.deepEqual(await opened.problems(), []);
      } finally {
        await opened.close();
      }
    });
  }

  test('a page that cannot start says so and loads again', async () => {
    await assert.rejects(openPage(browser, { query: '?velkara-fail-starts=3' }),
      /the page did not start:\nattempt 1: RuntimeError: (.*\n)+attempt 2: (.*\n)+attempt 3: /);
    // The same page, looked at as a user does.
    const driven = await browser.open({ url: `${pageUrl}?velkara-fail-starts=3` });
    try {
      // Polls the page until `fn` is true; while the page loads anew there is no document to ask.
      const waitFor = async (fn) => {
        for (const end = Date.now() + 30000; Date.now() < end;) {
          if (await driven.evaluate(fn).catch(() => false)) return;
          await new Promise((done) => setTimeout(done, 20));
        }
        throw new Error(`timed out waiting for ${fn}`);
      };
      await waitFor(() => document.documentElement.dataset.ready === 'failed');
      const failed = await driven.evaluate(seen);
      assert.equal(failed.window, false, 'no window, not even half of one');
      assert.equal(failed.controls, 0);
      assert.match(failed.notice, /^Die Simulation konnte nicht gestartet werden\. Der Browser hat /);
      assert.match(failed.notice, /Seite neu laden RuntimeError: start-up made to fail on purpose/);
      assert.equal(failed.reload, true);
      assert.equal(failed.focused, 'reload');
      // The button loads the page again: a new document, which (the hook still in its address)
      // fails again and says so again.
      await driven.evaluate(() => {
        document.documentElement.dataset.ready = 'before the reload';
      });
      await driven.press('Enter');
      await waitFor(() => document.documentElement.dataset.ready === 'failed');
      const again = await driven.evaluate(seen);
      assert.equal(again.navigation, 'reload');
      assert.equal(again.reload, true);
      assert.equal(again.window, false);
    } finally {
      await driven.close();
    }
  });
});

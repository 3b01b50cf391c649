// The page is one file that needs nothing else: opened from the disk or from a static server it
// starts, asks for nothing beyond itself, and its security policy admits only its own content.

import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import {
  engineName, lacks, launch, pagePath, pageUrl, servePage, withPage,
} from './support.mjs';

// Exercises the page a little: the window, a short run, the options, the info page again.
async function exercise(page) {
  await page.click('#Button6');
  await page.click('#Button1');
  await page.waitFor(() => window.velkara.state().stepCount >= 2000);
  await page.check('#RadioButton4');
  await page.check('#RadioButton2');
  await page.click('#Button3');
  await page.click('#Button7');
}

// What the page asked for: as the driver saw the requests, or, where the driver reports none, as
// the page's own resource timing lists them.
function requestsNote() {
  const reason = lacks('driverRequests');
  if (reason) console.log(`${engineName}: ${reason}`);
}

describe('one file, offline', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => browser?.close());

  test('at most 1.25 MB', () => {
    const bytes = statSync(pagePath).size;
    console.log(`${pagePath}: ${bytes} bytes`);
    assert.ok(bytes <= 1.25 * 1024 * 1024, `${bytes} bytes`);
  });

  const outward = (url) => !url.startsWith('data:') && !url.startsWith('blob:');

  test('from file://, no request but the page', async () => {
    requestsNote();
    await withPage(browser, { url: pageUrl }, async (page, { requests }) => {
      await exercise(page);
      assert.equal((await page.state()).paused, true);
      // data: and blob: URLs (the fonts, the start-up's workers, made by the page itself) are no
      // requests to anywhere; anything else is.
      assert.deepEqual((await requests()).filter(outward), [pageUrl]);
    });
  });

  test('from a static server on 127.0.0.1, no request but the page', async () => {
    const server = await servePage();
    try {
      await withPage(browser, { url: server.url }, async (page, { requests }) => {
        await exercise(page);
        assert.deepEqual((await requests()).filter(outward), [server.url]);
        // The browser asks the server for nothing else either, not even an icon.
        await page.wait(500);
        assert.deepEqual(server.requests, ['/velkara.html']);
      });
    } finally {
      await server.close();
    }
  });

  test('the security policy admits nothing from outside', async () => {
    await withPage(browser, { problemsAllowed: true }, async (page, { problems }) => {
      const policy = await page.evaluate(() =>
        document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content ?? '');
      assert.match(policy, /default-src 'none'/);
      assert.doesNotMatch(policy, /'unsafe-eval'/, 'no eval beyond WebAssembly');
      // What the policy must block, tried from inside the page: a script from a data: URL, an
      // image from the network, a fetch. Each is refused, and the page reports every refusal.
      const refused = await page.evaluate(async () => {
        const seen = [];
        document.addEventListener('securitypolicyviolation', (e) => seen.push(e.violatedDirective));
        const script = document.createElement('script');
        script.src = 'data:text/javascript,window.injected=1';
        document.head.appendChild(script);
        const image = new Image();
        image.src = 'http://127.0.0.1:9/x.png';
        document.body.appendChild(image);
        let fetched = 'no';
        try {
          await fetch('http://127.0.0.1:9/');
          fetched = 'yes';
        } catch {
          fetched = 'refused';
        }
        await new Promise((done) => setTimeout(done, 200));
        return { seen: [...new Set(seen)].sort(), injected: window.injected ?? 0, fetched };
      });
      assert.equal(refused.injected, 0);
      assert.equal(refused.fetched, 'refused');
      assert.deepEqual(refused.seen, ['connect-src', 'img-src', 'script-src-elem']);
      // The refusals are the console errors here, and only they.
      const reported = await problems();
      assert.ok(reported.every((p) => /Content.Security.Policy|ERR_|Failed to fetch|NetworkError/
        .test(p)), reported.join('\n'));
    });
  });
});

// The installable page (build/web/site, served by scripts/web on 127.0.0.1): its worker installs
// and takes control, a reload with the server stopped starts the page from the worker's cache with
// nothing failing, and a rebuilt folder replaces the cached page at the next visit, never the page
// that is open. In Chromium the browser would install it: no installability error.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  mkdtempSync, readdirSync, readFileSync, rmSync, utimesSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  assertNoProblems, engineName, lacks, launch, openPage, pagePath, repoDir, serveSite, sitePath,
  webDir,
} from './support.mjs';

// The worker that controls the page once it has installed and activated, and the caches it keeps.
async function waitForWorker(page) {
  await page.waitFor(() => navigator.serviceWorker.controller !== null);
  return page.evaluate(async () => ({
    controller: navigator.serviceWorker.controller.scriptURL,
    caches: await caches.keys(),
    manifest: document.querySelector('link[rel="manifest"]')?.href ?? null,
  }));
}

// Which build the open page is: the test's mark in it (none in the build's own page).
function buildMark() {
  return document.querySelector('meta[name="velkara-test-build"]')?.content ?? 'built';
}

// The page is loaded anew in the same tab, as a user's reload does, and has started again.
async function reload(page) {
  await page.evaluate(() => {
    document.documentElement.dataset.ready = 'reloading';
    setTimeout(() => location.reload(), 0);
  });
  for (const end = Date.now() + 30000; ;) {
    const ready = await page.evaluate(() => document.documentElement.dataset.ready).catch(() => '');
    if (ready === 'true') return;
    if (ready === 'failed') throw new Error('the page did not start after the reload');
    if (Date.now() > end) throw new Error('the reloaded page did not start');
    await page.wait(20);
  }
}

// A copy of the built folder as a build would write it: the page with a mark of its own, then the
// folder written by the build's own step (site.py), so that its worker is a new one; its files
// dated `age` seconds ago. The server answers a browser's check for a new worker by the file's
// date, to the second (a worker dated as the one the browser has is "not modified"), and a later
// build is written later.
function rebuiltSite(mark, age) {
  const folder = mkdtempSync(join(tmpdir(), 'velkara-site-'));
  const page = readFileSync(pagePath, 'utf8').replace('<head>',
    `<head>\n<meta name="velkara-test-build" content="${mark}">`);
  const marked = join(folder, 'velkara.html');
  writeFileSync(marked, page);
  const description = join(folder, 'description.json');
  const core = resolve(pagePath, '..', 'web', 'velkara_core.js');
  execFileSync('node', [join(webDir, 'build/describe.cjs'), core, description]);
  const site = join(folder, 'site');
  execFileSync('python3', [join(webDir, 'build/site.py'), '--page', marked, '--description',
    description, '--icon', join(repoDir, 'view/pictures/icon/velkara-32.png'), '--worker',
    join(webDir, 'page/sw.js'), '--output', site]);
  const written = new Date(Date.now() - age * 1000);
  for (const file of readdirSync(site)) utimesSync(join(site, file), written, written);
  return { folder, site };
}

describe('installable and offline', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => browser?.close());

  test('the worker installs and takes control; offline, a reload starts the page', async () => {
    const server = await serveSite();
    let opened = null;
    try {
      opened = await openPage(browser, { url: server.url, profile: true });
      const { page } = opened;
      const worker = await waitForWorker(page);
      assert.equal(worker.controller, `${server.url}sw.js`);
      assert.equal(worker.manifest, `${server.url}velkara.webmanifest`);
      assert.equal(worker.caches.length, 1);
      assert.match(worker.caches[0], /^velkara-[0-9a-f]{16}$/);
      const cached = await page.evaluate(async () => (await (await caches.open(
        (await caches.keys())[0])).keys()).map((request) => request.url));
      assert.deepEqual(cached.sort(), ['', 'apple-touch-icon.png', 'icon-192.png', 'icon-512.png',
        'icon-512-maskable.png', 'velkara.webmanifest'].map((file) => server.url + file).sort());
      if (!lacks('installability')) {
        assert.deepEqual(await opened.installabilityErrors(), []);
      } else {
        console.log(`${engineName}: ${lacks('installability')}`);
      }
      assertNoProblems(await opened.problems());

      // The first page's loads that have begun end before the server goes. One that begins later
      // (Firefox fetches the touch icon for itself some time after the link appears) is aborted
      // by the reload, and the driver's record leaves an earlier document's aborted loads out.
      if (!lacks('failedRequests')) {
        for (const end = Date.now() + 30000; (await opened.pendingRequests()) > 0;) {
          if (Date.now() > end) throw new Error('the page\'s requests did not end within 30 s');
          await page.wait(20);
        }
      }
      // Offline: the server is gone, and the page starts from the worker's cache, the window whole
      // and running, nothing failing.
      await server.stop();
      await reload(page);
      await page.click('#Button6');
      await page.click('#Button1');
      await page.waitFor(() => window.velkara.state().stepCount >= 1000);
      await page.click('#Button3');
      assert.equal((await page.state()).paused, true);
      assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
      assertNoProblems(await opened.problems());
      if (!lacks('failedRequests')) {
        assert.deepEqual(await opened.failedRequests(), []);
      } else {
        console.log(`${engineName}: ${lacks('failedRequests')}`);
      }
    } finally {
      await opened?.close();
      await server.stop();
    }
  });

  test('a rebuilt page replaces the cached one at the next visit', async () => {
    const first = rebuiltSite('first', 600);
    const second = rebuiltSite('second', 0);
    let server = await serveSite(first.site);
    const { port } = server;
    let opened = null;
    try {
      opened = await openPage(browser, { url: server.url });
      const { page } = opened;
      const before = await waitForWorker(page);
      assert.equal(await page.evaluate(buildMark), 'first');
      // A new build on the same server.
      await server.stop();
      server = await serveSite(second.site, port);
      // The next visit shows the cached page at once, and finds the new worker, which fills its
      // own cache and takes over; the page open meanwhile stays the one it is.
      await reload(page);
      assert.equal(await page.evaluate(buildMark), 'first');
      await page.waitFor((old) => caches.keys().then((names) =>
        names.length === 1 && names[0] !== old), before.caches[0]);
      await page.waitFor(() => navigator.serviceWorker.controller !== null);
      assert.equal(await page.evaluate(buildMark), 'first');
      assert.equal((await page.state()).ended, false);
      // The visit after it shows the new build.
      await reload(page);
      assert.equal(await page.evaluate(buildMark), 'second');
      assertNoProblems(await opened.problems());
    } finally {
      await opened?.close();
      await server.stop();
      for (const made of [first, second]) rmSync(made.folder, { recursive: true, force: true });
    }
  });

  test('opened from the disk, the page asks for no worker and no manifest', async () => {
    const opened = await openPage(browser, { url: `file://${sitePath}/index.html` });
    try {
      const { page } = opened;
      assert.deepEqual(await page.evaluate(() => ({
        manifest: document.querySelector('link[rel="manifest"]') !== null,
        worker: navigator.serviceWorker?.controller ?? null,
      })), { manifest: false, worker: null });
      assertNoProblems(await opened.problems());
    } finally {
      await opened.close();
    }
  });
});

// The copy of the page the folder serves is the one-file page itself, but for its policy and its
// note of the folder's files.
test('the folder serves the one-file page', () => {
  const page = readFileSync(pagePath, 'utf8');
  const served = readFileSync(join(sitePath, 'index.html'), 'utf8');
  const policy = (html) => /http-equiv="Content-Security-Policy" content="([^"]*)"/.exec(html)[1];
  assert.equal(policy(served), policy(page).replace("default-src 'none'; ",
    "default-src 'none'; manifest-src 'self'; ")
    .replace('img-src data: blob:;', "img-src data: blob: 'self';")
    .replace('worker-src blob:;', "worker-src blob: 'self';"));
  const strip = (html) => html.replace(/<meta http-equiv="Content-Security-Policy"[^>]*>\n?/, '')
    .replace(/<meta name="velkara-site"[^>]*>\n?/, '');
  assert.equal(strip(served), strip(page));
  const manifest = JSON.parse(readFileSync(join(sitePath, 'velkara.webmanifest'), 'utf8'));
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.orientation, 'landscape');
  assert.ok(manifest.icons.some((icon) => icon.purpose === 'maskable'));
  assert.deepEqual(manifest.icons.map((icon) => icon.sizes).sort(),
    ['192x192', '512x512', '512x512']);
});

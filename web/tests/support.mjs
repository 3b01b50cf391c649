// What the browser tests share: the page under test, the engine it runs in (engine.mjs, picked by
// VELKARA_WEB_ENGINE), a static server on the loopback address, the page's input and state as the
// tests use them, and a record of everything the page says or asks for.

import { spawn } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import {
  decodePng, encodePng, engineName, lacks, lacksRatio, launchEngine,
} from './engine.mjs';

export { decodePng, encodePng, engineName, lacks, lacksRatio };

export const webDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const repoDir = resolve(webDir, '..');

// The one-file page, from VELKARA_WEB_PAGE or the web build's usual place.
export const pagePath = resolve(repoDir, process.env.VELKARA_WEB_PAGE || 'build/web/velkara.html');
export const pageUrl = pathToFileURL(pagePath).href;

export function pageExists() {
  try {
    return statSync(pagePath).isFile();
  } catch {
    return false;
  }
}

// The engine's browser; its name and version are printed once.
export async function launch(engine = engineName) {
  if (!pageExists()) throw new Error(`no page at ${pagePath}: build it first (scripts/web --build)`);
  const browser = await launchEngine(engine);
  console.log(`engine ${browser.name}: ${browser.version}`);
  return browser;
}

// Serves the page, and nothing else, on 127.0.0.1 at a free port. Every request is recorded.
export async function servePage() {
  const body = readFileSync(pagePath);
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    if (request.url === '/' || request.url === '/velkara.html') {
      response.writeHead(200, { 'Content-Type': 'text/html', 'Content-Length': body.length });
      response.end(body);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/velkara.html`,
    requests,
    close: () => new Promise((done) => server.close(done)),
  };
}

// The installable folder of the web build (build/web/site), from VELKARA_WEB_SITE or beside the
// page.
export const sitePath = resolve(repoDir, process.env.VELKARA_WEB_SITE ||
  resolve(dirname(pagePath), 'site'));

// Serves a folder as `scripts/web --serve` does, on 127.0.0.1 at `port` (0: a free one) until
// `stop()`: the address of its page, and the server's process.
export async function serveSite(folder = sitePath, port = 0) {
  const server = spawn(resolve(repoDir, 'scripts/web'), ['--serve', folder], {
    cwd: repoDir, env: { ...process.env, VELKARA_WEB_PORT: String(port) },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  const served = await new Promise((resolvePort, reject) => {
    const read = (data) => {
      output += data;
      const match = /Serving HTTP on 127\.0\.0\.1 port (\d+)/.exec(output);
      if (match) resolvePort(Number(match[1]));
    };
    server.stdout.on('data', read);
    server.stderr.on('data', read);
    server.on('exit', (code) => reject(new Error(`scripts/web --serve ended (${code}): ${output}`)));
  });
  const ended = new Promise((done) => server.once('exit', done));
  return {
    port: served,
    url: `http://127.0.0.1:${served}/`,
    async stop() {
      if (server.exitCode === null && server.signalCode === null) server.kill();
      await ended;
    },
  };
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The page as the tests work it: the adapter's page with input aimed at elements by selector.
class Page {
  constructor(driven) {
    this.driven = driven;
  }

  evaluate(fn, ...args) {
    return this.driven.evaluate(fn, ...args);
  }

  // Polls `fn(arg)` in the page until it is true.
  async waitFor(fn, arg, timeoutMs = 30000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      if (await this.driven.evaluate(fn, arg)) return;
      if (Date.now() > end) throw new Error(`timed out waiting for ${fn}`);
      await sleep(20);
    }
  }

  wait(ms) {
    return sleep(ms);
  }

  // The element's box in the viewport [CSS pixel], or null when it is not shown.
  box(selector) {
    return this.driven.evaluate((s) => {
      const node = document.querySelector(s);
      if (!node || node.getClientRects().length === 0) return null;
      const r = node.getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height };
    }, selector);
  }

  async visible(selector) {
    return (await this.box(selector)) !== null;
  }

  // Where a pointer lands on an element: its middle, unless `at` is given.
  async pointOn(selector, at) {
    const box = await this.box(selector);
    if (!box) throw new Error(`${selector} is not shown`);
    return at ? at(box) : { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }

  // A real click (pointer down and up) at the element's middle, or where `at` says.
  async click(selector, at) {
    const { x, y } = await this.pointOn(selector, at);
    await this.driven.clickAt(x, y);
  }

  clickAt(x, y) {
    return this.driven.clickAt(x, y);
  }

  async tap(selector, at) {
    const { x, y } = await this.pointOn(selector, at);
    await this.driven.tapAt(x, y);
  }

  tapAt(x, y) {
    return this.driven.tapAt(x, y);
  }

  moveTo(x, y) {
    return this.driven.moveTo(x, y);
  }

  // The pointer's button pressed at (x, y) and held: moveTo then drags, pointerUp lets go.
  pointerDown(x, y) {
    return this.driven.pointerDown(x, y);
  }

  pointerUp() {
    return this.driven.pointerUp();
  }

  // The window as a screenshot should show it: the pointer in the viewport's bottom-right corner,
  // over no control, and no keyboard focus (no focus ring).
  async unfocus() {
    const [width, height] = await this.evaluate(() => [innerWidth, innerHeight]);
    await this.moveTo(width - 1, height - 1);
    await this.evaluate(() => document.activeElement?.blur());
  }

  // The key, or keys held together ("Shift+Tab"), pressed `times` times.
  press(key, times = 1) {
    return this.driven.press(key, times);
  }

  type(text) {
    return this.driven.type(text);
  }

  focus(selector) {
    return this.driven.evaluate((s) => document.querySelector(s).focus(), selector);
  }

  focused() {
    return this.driven.evaluate(() => document.activeElement?.id ?? null);
  }

  // Sets a field's or the speed bar's value as typing or dragging would end: the value, then
  // "input" and "change".
  fill(selector, value) {
    return this.driven.evaluate((s, v) => {
      const node = document.querySelector(s);
      node.focus();
      node.value = v;
      node.dispatchEvent(new Event('input', { bubbles: true }));
      node.dispatchEvent(new Event('change', { bubbles: true }));
    }, selector, String(value));
  }

  checked(selector) {
    return this.driven.evaluate((s) => document.querySelector(s).checked, selector);
  }

  // Selects an option button or ticks a box by a click on it, unless it is so already.
  async check(selector) {
    if (!(await this.checked(selector))) await this.click(selector);
  }

  value(selector) {
    return this.driven.evaluate((s) => document.querySelector(s).value, selector);
  }

  screenshot(clip) {
    return this.driven.screenshot(clip);
  }

  state() {
    return this.driven.evaluate(() => window.velkara.state());
  }

  runExactly(steps) {
    return this.driven.evaluate((n) => window.velkara.runExactly(n), steps);
  }
}

// What the page recorded of itself from its first script on (web/page/report.js): its problems
// (uncaught errors, refusals of its policy, the module's error output) and its start-up attempts,
// each with the error that ended it (null for the one that started the window).
function pageRecord() {
  const record = window.velkaraReport;
  return record ? { problems: record.problems.slice(), attempts: record.attempts.slice() }
    : { problems: ['the page has no record (web/page/report.js did not run)'], attempts: [] };
}

// Opens the page and waits until the window is built. `problems()` lists what the page reported
// from its first script on and the console's errors and warnings, `requests()` every request the
// page made, `attempts` the page's start-up attempts. A page that needed more than one attempt is
// said in the test's output; one that did not start fails with the errors it recorded.
//   viewport [CSS pixel], ratio (device pixels per CSS pixel), touch (a touch screen),
//   query (appended to the page's address: the page's test hooks), profile (in the browser's own
//   profile, not a private context of its own: where a browser installs apps)
export async function openPage(browser, { url = pageUrl, viewport, ratio, touch, query = '',
  profile = false } = {}) {
  const driven = await browser.open({ url: url + query, viewport, ratio, touch, profile });
  const page = new Page(driven);
  const problems = async () => [...(await page.evaluate(pageRecord)).problems,
    ...(await driven.problems())];
  const failure = async (what, hang = false) => {
    // A page that hangs answers no script: its record cannot be read.
    const reading = hang ? Promise.reject(new Error('the page hangs')) : page.evaluate(pageRecord);
    const record = await reading.catch((error) => ({
      problems: [`the page's record could not be read: ${error.message}`], attempts: [] }));
    const attempts = record.attempts.map((a) => `attempt ${a.attempt}: ${a.error ?? 'started'}`);
    const reported = [...record.problems,
      ...(hang ? [] : await driven.problems().catch(() => []))];
    await driven.close().catch(() => {});
    return new Error([what, ...attempts, ...reported].join('\n'));
  };
  try {
    await page.waitFor(() => document.documentElement.dataset.ready !== undefined);
  } catch (error) {
    throw await failure(`the page did not finish starting (${error.message})`, error.pageHangs);
  }
  const ready = await page.evaluate(() => document.documentElement.dataset.ready);
  const { attempts } = await page.evaluate(pageRecord);
  if (ready !== 'true') throw await failure('the page did not start:');
  if (attempts.length > 1) {
    console.log(`${browser.name}: the page started at attempt ${attempts.length}; before: ` +
      attempts.slice(0, -1).map((a) => a.error.split('\n')[0]).join('; '));
  }
  return {
    page,
    attempts,
    problems,
    requests: () => driven.requests(),
    failedRequests: () => driven.failedRequests(),
    pendingRequests: () => driven.pendingRequests(),
    installabilityErrors: () => driven.installabilityErrors(),
    close: () => driven.close(),
  };
}

// Runs `body` on a freshly opened page and closes it afterwards; with no problem reported by the
// page unless `problemsAllowed`. Returns what `body` returns.
export async function withPage(browser, options, body) {
  const opened = await openPage(browser, options);
  let result;
  try {
    result = await body(opened.page, opened);
    if (!options?.problemsAllowed) assertNoProblems(await opened.problems());
  } catch (error) {
    // The page's failure is the one to report; closing a page that hangs fails as well.
    await opened.close().catch((closing) => {
      error.message += `\n(closing the page then failed too: ${closing.name} ${closing.message})`;
    });
    throw error;
  }
  await opened.close();
  return result;
}

export function assertNoProblems(problems) {
  if (problems.length) throw new Error(`the page reported:\n${problems.join('\n')}`);
}

// A test's skip in this engine, with the reason printed (node:test shows it as "# SKIP <reason>").
export function skipUnless(reason) {
  return reason ? { skip: `${engineName}: ${reason}` } : {};
}

// The window's controls as assistive technology meets them, from the committed table that the
// desktop's tests read too (tests/results/accessible-names.tsv): { id, name, group (null: the
// window itself), role (ARIA's) } each.
export function namedControls() {
  return readFileSync(resolve(repoDir, 'tests/results/accessible-names.tsv'), 'utf8').split('\n')
    .filter((line) => line && !line.startsWith('#')).map((line) => {
      const [id, name, group, , , role] = line.split('\t');
      return { id, name, group: group === '-' ? null : group, role };
    });
}

// The committed digest of a run: velkara_run_digest <steps> <speed> <tilted>.
export function committedDigest(speed, tilted) {
  return readFileSync(
    resolve(repoDir, `tests/results/steps1000000-speed${speed}-tilted${tilted ? 1 : 0}.txt`),
    'utf8');
}

// The lines of a digest that belong to the first `steps` steps (R and F lines carry their step).
export function digestUpTo(digest, steps) {
  return digest.split('\n').filter((line) => {
    const match = /^[RF] (\d+) /.exec(line);
    return match && Number(match[1]) <= steps;
  });
}

// What the four fields show at step `steps` of that run: the last readout line at or before it,
// "R <step> <day>.<month>.<year><hour text>", as [day, month, year, hour text].
export function readoutsAt(digest, steps) {
  const lines = digestUpTo(digest, steps).filter((line) => line.startsWith('R '));
  const last = lines[lines.length - 1];
  const match = /^R \d+ (\d+)\.(\d+)\.(\d+)( Stunden:.*)$/.exec(last);
  return [match[1], match[2], match[3], match[4]];
}

// The digest line of the composition at step `steps` (a multiple of 500).
export function frameLineAt(digest, steps) {
  return digest.split('\n').find((line) => line.startsWith(`F ${steps} `));
}

// Reads the view's canvas in the page, from a copy so that the view's own canvas is never read
// back: its pixels (RGBA, base64) or, `digest`, their FNV-1a 64 as the digest hashes a frame (per
// pixel the bytes of the word 0xFFRRGGBB from the lowest up: blue, green, red, 255; 16 hex
// digits).
function readView(digest) {
  const view = document.getElementById('PaintBox1');
  const copy = document.createElement('canvas');
  copy.width = view.width;
  copy.height = view.height;
  const context = copy.getContext('2d', { willReadFrequently: true });
  context.drawImage(view, 0, 0);
  const { data } = context.getImageData(0, 0, copy.width, copy.height);
  if (!digest) {
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      binary += String.fromCharCode(...data.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }
  // The 64-bit state as two 32-bit halves; times the prime 2^40 + 0x1b3, modulo 2^64.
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
  return hi.toString(16).padStart(8, '0') + lo.toString(16).padStart(8, '0');
}

// The view's canvas pixels as RGBA.
export async function canvasPixels(page) {
  return Buffer.from(await page.evaluate(readView, false), 'base64');
}

// FNV-1a 64 of the view's canvas as the digest hashes a frame.
export function canvasDigest(page) {
  return page.evaluate(readView, true);
}

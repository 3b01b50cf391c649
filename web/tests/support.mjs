// What the browser tests share: the page under test, Debian's Chromium driven by playwright-core,
// a static server on the loopback address, and a record of everything the page says or asks for.

import { readFileSync, statSync } from 'node:fs';
import { inflateSync } from 'node:zlib';
import { createServer } from 'node:http';
import { dirname, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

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

export async function launch() {
  if (!pageExists()) throw new Error(`no page at ${pagePath}: build it first (scripts/web --build)`);
  return chromium.launch({
    executablePath: process.env.VELKARA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // CI runs as root, where Chromium's sandbox cannot start.
    chromiumSandbox: false,
  });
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

// Opens the page in a fresh context and waits until the window is built. Records console errors,
// uncaught exceptions and every request the page makes.
export async function openPage(browser, { url = pageUrl, context: contextOptions = {} } = {}) {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
    ...contextOptions,
  });
  const page = await context.newPage();
  const problems = [];
  const requests = [];
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') {
      problems.push(`console ${message.type()}: ${message.text()}`);
    }
  });
  page.on('pageerror', (error) => problems.push(`uncaught: ${error.message}`));
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(url);
  await page.waitForFunction(() => document.documentElement.dataset.ready !== undefined);
  const ready = await page.evaluate(() => document.documentElement.dataset.ready);
  if (ready !== 'true') throw new Error(`the page did not start: ${problems.join('; ')}`);
  return { context, page, problems, requests };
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

// FNV-1a 64 of the view's canvas as the digest hashes a frame: per pixel the bytes of the word
// 0xFFRRGGBB from the lowest up (blue, green, red, 255). Runs in the page; 16 hex digits.
export async function canvasDigest(page) {
  return page.evaluate(() => {
    // Read from a copy, so that the view's own canvas is never read back.
    const view = document.getElementById('PaintBox1');
    const copy = document.createElement('canvas');
    copy.width = view.width;
    copy.height = view.height;
    const context = copy.getContext('2d', { willReadFrequently: true });
    context.drawImage(view, 0, 0);
    const { data } = context.getImageData(0, 0, copy.width, copy.height);
    let hash = 0xcbf29ce484222325n;
    const prime = 0x100000001b3n;
    const mask = 0xffffffffffffffffn;
    for (let i = 0; i < data.length; i += 4) {
      for (const byte of [data[i + 2], data[i + 1], data[i], 0xff]) {
        hash = ((hash ^ BigInt(byte)) * prime) & mask;
      }
    }
    return hash.toString(16).padStart(16, '0');
  });
}

export async function state(page) {
  return page.evaluate(() => window.velkara.state());
}

// The pixels of a PNG as the browser's screenshots are made: 8 bits per channel, RGB or RGBA, not
// interlaced. Returns { width, height, rgba } with 4 bytes per pixel.
export function decodePng(png) {
  const chunks = [];
  let width = 0;
  let height = 0;
  let channels = 0;
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('ascii', at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const [depth, colour, , , interlace] = data.subarray(8, 13);
      if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0) {
        throw new Error(`PNG of depth ${depth}, colour type ${colour}, interlace ${interlace}`);
      }
      channels = colour === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      chunks.push(data);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const above = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = above[i];
      const c = i >= channels ? above[i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = (line[i] + predicted) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let p = 0; p < width * height; ++p) {
    rows.copy(rgba, p * 4, p * channels, p * channels + 3);
    rgba[p * 4 + 3] = channels === 4 ? rows[p * channels + 3] : 255;
  }
  return { width, height, rgba };
}

// The same window in every engine: each control's region of the window, as Chromium, Firefox and
// WebKit draw it at one device pixel per CSS pixel, compared pixel by pixel.
//   node --test web/tests/engines.mjs
//
// Outside the captions' text every pixel must be equal: the controls are drawn by the page's own
// style sheet, from rectangles on whole pixels, and the view is the frame itself. The captions
// are the same glyphs of the same font (Liberation Sans, carried in the page), but each engine
// places them at its own fractions of a pixel (the baseline too, a pixel or two apart) and hints
// and anti-aliases them its own way, with its own gamma: up to a third of a caption's pixels
// differ by more than a third of the grey scale between two engines, and WebKit's captions carry
// up to 27 % more ink than Firefox's. So a caption is compared by its ink: where it lies (its
// inked columns and rows, within InkSpread pixels on each side) and how much of it there is (the
// sum over its pixels of the difference to the ground, within InkShare of the larger). A caption
// in another size, weight or font, shifted by a few pixels, or cut off, misses these by far: a
// caption in bold instead of regular carries about half as much ink again.

import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { Engines } from './engine.mjs';
import { decodePng, encodePng, launch, withPage } from './support.mjs';
import { writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';

const InkSpread = 2;
const InkShare = 0.3;
const Viewport = { width: 1280, height: 800 };
const verbose = Boolean(process.env.VELKARA_ENGINES_VERBOSE);

// The window after "Simulation" and 20 000 steps, paused, no focus ring and no pointer over a
// control: a screenshot of the viewport, each control's box, and its captions' text boxes
// [CSS pixel = device pixel].
function capture(browser) {
  return withPage(browser, { viewport: Viewport }, async (page) => {
    await page.click('#Button6');
    await page.runExactly(20000);
    await page.unfocus();
    await page.evaluate(() => new Promise((done) =>
      requestAnimationFrame(() => requestAnimationFrame(done))));
    const regions = await page.evaluate(() => window.velkara.layout()
      .filter((c) => c.shown && !['Panel6', 'Image5', 'Button6', 'Image1', 'Image2', 'Image4']
        .includes(c.name))
      .map((c) => {
        const node = document.getElementById(c.name);
        const holder = c.kind === 'RadioButton' || c.kind === 'CheckBox' ? node.parentElement : node;
        if (holder.getClientRects().length === 0) return null;
        const r = holder.getBoundingClientRect();
        // The captions: text nodes of the control, or an input's own value.
        const texts = [];
        const walker = document.createTreeWalker(holder, NodeFilter.SHOW_TEXT);
        for (let text = walker.nextNode(); text; text = walker.nextNode()) {
          if (!text.textContent.trim()) continue;
          const range = document.createRange();
          range.selectNodeContents(text);
          for (const t of range.getClientRects()) texts.push([t.left, t.top, t.width, t.height]);
        }
        if (node.tagName === 'INPUT' && node.type === 'text') {
          const style = getComputedStyle(node);
          const inset = parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft);
          texts.push([r.left + inset, r.top + 1, r.width - 2 * inset, r.height - 2]);
        }
        return {
          name: c.name, kind: c.kind,
          // As wide as its caption needs: labels sized to their text, options wider than laid out.
          sized: c.sizedToText || holder !== node,
          box: [r.left, r.top, r.width, r.height],
          texts };
      })
      .filter((c) => c !== null));
    const shot = decodePng(await page.screenshot());
    return { version: browser.version, shot, regions };
  });
}

// Pixel (x, y) of a screenshot as [r, g, b].
function pixel(shot, x, y) {
  const i = (y * shot.width + x) * 4;
  return [shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2]];
}

// Whole-pixel rectangle [left, top, right, bottom) around a box [CSS pixel], one pixel wider on
// each side for the glyphs' overhang.
function around([l, t, w, h]) {
  return [Math.floor(l) - 1, Math.floor(t), Math.ceil(l + w) + 1, Math.ceil(t + h)];
}

// Pixels of a region that differ between two screenshots, outside every caption's rectangle.
function outsideText(a, b, region, texts) {
  const [left, top, width, height] = region.map(Math.round);
  let differing = 0;
  for (let y = top; y < top + height; ++y) {
    for (let x = left; x < left + width; ++x) {
      if (texts.some(([l, t, r, bottom]) => x >= l && x < r && y >= t && y < bottom)) continue;
      const p = pixel(a, x, y);
      const q = pixel(b, x, y);
      if (p.some((v, i) => v !== q[i])) ++differing;
    }
  }
  return differing;
}

// A caption's ink in a screenshot: the ground (the colour at the rectangle's corners, where no
// glyph reaches), the sum of every pixel's difference to it, and the inked columns and rows.
function ink(shot, [left, top, right, bottom]) {
  const ground = pixel(shot, left, top);
  let sum = 0;
  let box = null;
  for (let y = top; y < bottom; ++y) {
    for (let x = left; x < right; ++x) {
      const d = Math.max(...pixel(shot, x, y).map((v, i) => Math.abs(v - ground[i])));
      if (d === 0) continue;
      sum += d;
      box = box ? [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x), Math.max(box[3], y)]
        : [x, y, x, y];
    }
  }
  return { sum, box };
}

describe('the same window in every engine', () => {
  const captured = {};
  before(async () => {
    for (const engine of Engines) {
      const browser = await launch(engine);
      try {
        captured[engine] = await capture(browser);
      } finally {
        await browser.close();
      }
    }
    if (process.env.VELKARA_ENGINES_SHOTS) {
      const folder = process.env.VELKARA_ENGINES_SHOTS;
      mkdirSync(folder, { recursive: true });
      for (const engine of Engines) {
        writeFileSync(join(folder, `${engine}.png`), encodePng(captured[engine].shot));
      }
    }
  });
  // Boxes to the pixel; a label sized to its text, or an option widened for its caption, is as wide
  // as the engine measures the text, so of those the place alone, and the size within 2 pixels.
  test('every control at the same place in every engine', () => {
    const boxes = (engine) => captured[engine].regions.map((r) =>
      [r.name, r.sized ? r.box.slice(0, 2) : r.box.map(Math.round)]);
    const sizes = (engine) => captured[engine].regions.filter((r) => r.sized)
      .map((r) => [r.name, r.box.slice(2)]);
    for (const engine of Engines.slice(1)) {
      const reference = boxes('chromium');
      assert.deepEqual(boxes(engine).map(([name]) => name), reference.map(([name]) => name));
      for (const [i, [name, box]] of boxes(engine).entries()) {
        assert.deepEqual(box, reference[i][1], `${name} in ${engine} against chromium`);
      }
      const referenceSizes = sizes('chromium');
      for (const [i, [name, [w, h]]] of sizes(engine).entries()) {
        const [rw, rh] = referenceSizes[i][1];
        // WebKitGTK puts glyph advances on whole pixels: its captions measure up to 1.2 pixels
        // wider or narrower than the other engines'.
        assert.ok(Math.abs(w - rw) <= 2 && Math.abs(h - rh) <= 1,
          `${name}: ${w} x ${h} in ${engine}, ${rw} x ${rh} in chromium`);
      }
    }
  });

  for (const [one, other] of [['chromium', 'firefox'], ['chromium', 'webkit'],
    ['firefox', 'webkit']]) {
    test(`each control's pixels: ${one} and ${other}`, () => {
      const a = captured[one];
      const b = captured[other];
      const failures = [];
      // Every caption's rectangle, as either engine lays it out.
      const texts = [...a.regions, ...b.regions].flatMap((r) => r.texts.map(around));
      for (const region of a.regions) {
        const differing = outsideText(a.shot, b.shot, region.box, texts);
        if (verbose) console.log(`${region.name}: ${differing} pixels differ outside the captions`);
        if (differing > 0) failures.push(`${region.name}: ${differing} pixels differ`);
      }
      for (const region of a.regions.filter((r) => r.kind !== 'Panel')) {
        for (const text of region.texts.map(around)) {
          const p = ink(a.shot, text);
          const q = ink(b.shot, text);
          const spread = p.box && q.box ? Math.max(...p.box.map((v, i) => Math.abs(v - q.box[i])))
            : Infinity;
          const share = Math.abs(p.sum - q.sum) / Math.max(p.sum, q.sum);
          const line = `${region.name} caption at ${text}: ink ${p.sum} and ${q.sum} ` +
            `(${(100 * share).toFixed(1)} %), inked box ${p.box} and ${q.box}`;
          if (verbose) console.log(line);
          if (spread > InkSpread || share > InkShare) failures.push(line);
        }
      }
      assert.deepEqual(failures, []);
    });
  }
});

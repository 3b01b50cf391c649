// The same window in every engine: each control's region of the window, as Chromium, Firefox and
// WebKit draw it at one device pixel per CSS pixel, compared pixel by pixel.
//   node --test web/tests/engines.mjs
//
// Outside the captions' text every pixel must be equal: the controls are drawn by the page's own
// style sheet, from rectangles on whole pixels, and the view is the frame itself. Inside a
// caption's text box the engines rasterise the same glyphs of the same font with their own
// hinting and anti-aliasing, so edge pixels of a glyph may differ in grey level; there a pixel may
// differ by at most GlyphLevels of 255 in a channel, or be one of at most GlyphShare of the box's
// pixels that differ by more. A caption in another place, size, weight or font differs in far
// more pixels than that.

import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { Engines } from './engine.mjs';
import { decodePng, encodePng, launch, openPage } from './support.mjs';
import { writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';

const GlyphLevels = Number(process.env.VELKARA_GLYPH_LEVELS || 96);
const GlyphShare = Number(process.env.VELKARA_GLYPH_SHARE || 0.15);
const Viewport = { width: 1280, height: 800 };

// The window after "Simulation" and 20 000 steps, paused, no focus ring and no pointer over a
// control: a screenshot of the viewport, each control's box, and its captions' text boxes
// [CSS pixel = device pixel].
async function capture(browser) {
  const { page, problems, close } = await openPage(browser, { viewport: Viewport });
  try {
    await page.click('#Button6');
    await page.runExactly(20000);
    await page.moveTo(Viewport.width - 1, Viewport.height - 1);
    await page.evaluate(() => document.activeElement?.blur());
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
        return { name: c.name, kind: c.kind, box: [r.left, r.top, r.width, r.height], texts };
      })
      .filter((c) => c !== null));
    const shot = decodePng(await page.screenshot());
    assert.deepEqual(await problems(), []);
    return { version: browser.version, shot, regions };
  } finally {
    await close();
  }
}

// Pixel (x, y) of a screenshot as [r, g, b].
function pixel(shot, x, y) {
  const i = (y * shot.width + x) * 4;
  return [shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2]];
}

function inside(texts, x, y) {
  return texts.some(([l, t, w, h]) => x >= Math.floor(l) - 1 && x < Math.ceil(l + w) + 1 &&
    y >= Math.floor(t) && y < Math.ceil(t + h));
}

// How a control's region differs between two engines.
function compare(a, b, region, texts) {
  const [left, top, width, height] = region.map(Math.round);
  let outside = 0;
  let glyphPixels = 0;
  let glyphFar = 0;
  let glyphWorst = 0;
  for (let y = top; y < top + height; ++y) {
    for (let x = left; x < left + width; ++x) {
      const p = pixel(a, x, y);
      const q = pixel(b, x, y);
      const d = Math.max(...p.map((v, i) => Math.abs(v - q[i])));
      if (inside(texts, x, y)) {
        ++glyphPixels;
        glyphWorst = Math.max(glyphWorst, d);
        if (d > GlyphLevels) ++glyphFar;
      } else if (d !== 0) {
        ++outside;
      }
    }
  }
  return { outside, glyphPixels, glyphFar, glyphWorst };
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
  test('every control at the same place in every engine', () => {
    const reference = captured.chromium.regions;
    for (const engine of Engines.slice(1)) {
      const regions = captured[engine].regions;
      assert.deepEqual(regions.map((r) => [r.name, r.box]), reference.map((r) => [r.name, r.box]),
        `${engine} against chromium`);
    }
  });

  for (const [one, other] of [['chromium', 'firefox'], ['chromium', 'webkit'],
    ['firefox', 'webkit']]) {
    test(`each control's pixels: ${one} and ${other}`, () => {
      const a = captured[one];
      const b = captured[other];
      const failures = [];
      for (const region of a.regions) {
        const texts = [...region.texts,
          ...(b.regions.find((r) => r.name === region.name)?.texts ?? [])];
        const d = compare(a.shot, b.shot, region.box, texts);
        const line = `${region.name}: ${d.outside} pixels differ outside the text; in the text ` +
          `${d.glyphFar} of ${d.glyphPixels} by more than ${GlyphLevels} (at most ${d.glyphWorst})`;
        if (process.env.VELKARA_ENGINES_VERBOSE) console.log(line);
        if (d.outside > 0 || d.glyphFar > GlyphShare * d.glyphPixels) failures.push(line);
      }
      assert.deepEqual(failures, []);
    });
  }
});

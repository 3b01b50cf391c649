// The window as laid out: every component at its place from the layout table, the view 640 x 640
// CSS pixels at any device pixel ratio with each frame pixel a block of whole device pixels in its
// exact colour, the info panel over everything with the info page at the screen's resolution, and
// on a 1024 x 768 tablet the whole window in view with every control reachable.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  canvasPixels, decodePng, engineName, lacks, lacksRatio, launch, skipUnless, withPage,
} from './support.mjs';

// Each component's rectangle in the client area [CSS pixel] as the page shows it, and as the
// table lays it out (parents' places added up).
async function places(page) {
  return page.evaluate(() => {
    const table = window.velkara.layout();
    const byName = new Map(table.map((c) => [c.name, c]));
    const origin = document.getElementById('client').getBoundingClientRect();
    const laid = (c) => {
      if (c.parent === 'Form1') return { x: c.x, y: c.y };
      const p = laid(byName.get(c.parent));
      return { x: p.x + c.x, y: p.y + c.y };
    };
    return table.map((c) => {
      const node = document.getElementById(c.name);
      const box = (c.kind === 'RadioButton' || c.kind === 'CheckBox' ? node.parentElement : node)
        .getBoundingClientRect();
      const at = laid(c);
      return {
        name: c.name, kind: c.kind, sizedToText: c.sizedToText, shown: c.shown,
        table: { x: at.x, y: at.y, w: c.w, h: c.h },
        shownAt: { x: box.left - origin.left, y: box.top - origin.top, w: box.width, h: box.height },
      };
    });
  });
}

// Finds how device lines (columns or rows) of a screenshot map to the frame's lines: each frame
// line drawn as a block of `sizes` whole device lines, in order, every device line equal to its
// frame line. `same(d, f)` says whether device line d shows frame line f. Returns, per device line,
// its frame line, or null when there is no such mapping.
function blockMapping(device, size, sizes, same) {
  // reach[f][d]: frame lines 0..f-1 drawn on device lines 0..d-1 (a row of size + 1 flags each).
  const reach = new Uint8Array((size + 1) * (device + 1));
  const at = (f, d) => f * (device + 1) + d;
  const block = (f, d, length) => {
    for (let k = 0; k < length; ++k) if (!same(d + k, f)) return false;
    return true;
  };
  reach[at(0, 0)] = 1;
  for (let f = 0; f < size; ++f) {
    for (let d = 0; d < device; ++d) {
      if (!reach[at(f, d)]) continue;
      for (const length of sizes) {
        if (d + length <= device && block(f, d, length)) reach[at(f + 1, d + length)] = 1;
      }
    }
  }
  if (!reach[at(size, device)]) return null;
  // Back from the end; where the blocks could lie either way (neighbouring frame lines alike), the
  // block nearest to the even spread.
  const ratio = device / size;
  const map = new Array(device);
  for (let f = size, d = device; f > 0; --f) {
    const choices = sizes.filter((length) => d - length >= 0 && reach[at(f - 1, d - length)] &&
      block(f - 1, d - length, length));
    choices.sort((a, b) => Math.abs(d - a - (f - 1) * ratio) - Math.abs(d - b - (f - 1) * ratio));
    for (let k = 1; k <= choices[0]; ++k) map[d - k] = f - 1;
    d -= choices[0];
  }
  return map;
}

// Checks that a screenshot of the view (device pixels) shows the frame (640 x 640) with each frame
// pixel as a block of whole device pixels in its exact colour: blocks floor(ratio) or ceil(ratio)
// device pixels wide and high, in order. Where a frame pixel's block begins is the engine's own
// choice (engines sample a pixelated picture at slightly different points), so the blocks are
// found from the screenshot: the rows and the columns by the colours along each (run lengths
// aside), then the rows again by their pixels under those columns. Returns the block sizes.
function assertBlocks(shot, frame, ratio) {
  const size = 640;
  const device = Math.round(size * ratio);
  assert.deepEqual([shot.width, shot.height], [device, device], 'the view in device pixels');
  const sizes = [...new Set([Math.floor(ratio), Math.ceil(ratio)])];
  const shotAt = (x, y) => shot.rgba.readUIntBE((y * device + x) * 4, 3);
  const frameAt = (x, y) => frame.readUIntBE((y * size + x) * 4, 3);
  // The colours along a row, each run of one colour once.
  const runs = (length, at) => {
    const colours = [];
    for (let i = 0; i < length; ++i) if (colours.at(-1) !== at(i)) colours.push(at(i));
    return colours.join(',');
  };
  const shotRows = Array.from({ length: device }, (_, y) => runs(device, (x) => shotAt(x, y)));
  const frameRows = Array.from({ length: size }, (_, y) => runs(size, (x) => frameAt(x, y)));
  const shotColumns = Array.from({ length: device }, (_, x) => runs(device, (y) => shotAt(x, y)));
  const frameColumns = Array.from({ length: size }, (_, x) => runs(size, (y) => frameAt(x, y)));
  let rows = blockMapping(device, size, sizes, (d, f) => shotRows[d] === frameRows[f]);
  assert.ok(rows, 'no rows of whole device pixels show the frame\'s rows');
  const columns = blockMapping(device, size, sizes, (d, f) => shotColumns[d] === frameColumns[f]);
  assert.ok(columns, 'no columns of whole device pixels show the frame\'s columns');
  rows = blockMapping(device, size, sizes, (d, f) => {
    for (let x = 0; x < device; ++x) if (shotAt(x, d) !== frameAt(columns[x], f)) return false;
    return true;
  });
  assert.ok(rows, 'device pixels shown in another colour than their frame pixel');
  const blocks = new Set();
  for (const map of [rows, columns]) {
    let run = 1;
    for (let d = 1; d <= device; ++d) {
      if (d < device && map[d] === map[d - 1]) {
        ++run;
      } else {
        blocks.add(run);
        run = 1;
      }
    }
  }
  return [...blocks].sort();
}

// Firefox draws a picture larger than 512 x 512 pixels in tiles, each sampled on its own: at a
// fractional ratio the blocks of one tile do not line up with those of the next. There each device
// pixel is checked for the exact colour of one of the frame pixels it overlaps (so nothing is
// smoothed and nothing is out of place), instead of the blocks.
const TiledSampling = { firefox: true };

function assertOverlapped(shot, frame, ratio) {
  const size = 640;
  const device = Math.round(size * ratio);
  assert.deepEqual([shot.width, shot.height], [device, device], 'the view in device pixels');
  // The frame lines device line d overlaps.
  const lines = (d) => [...new Set([Math.floor(d / ratio),
    Math.min(size - 1, Math.floor((d + 1) / ratio - 1e-9))])];
  let differing = 0;
  for (let Y = 0; Y < device; ++Y) {
    for (let X = 0; X < device; ++X) {
      const colour = shot.rgba.readUIntBE((Y * device + X) * 4, 3);
      const found = lines(Y).some((y) => lines(X).some((x) =>
        frame.readUIntBE((y * size + x) * 4, 3) === colour));
      if (!found) ++differing;
    }
  }
  assert.equal(differing, 0, 'device pixels in a colour of no frame pixel under them');
}

// The info page's pictures as the module decodes them (RGBA), from a module of its own in the
// page: the page, and with `twice` the page at twice the pixels.
async function infoPictures(page, twice) {
  const pictures = await page.evaluate(async (twice) => {
    const M = await globalThis.createVelkaraCore({ wasmBinary: globalThis.velkaraWasmBinary });
    M._vk_init();
    const width = M._vk_info_page_width();
    const height = M._vk_info_page_height();
    const base64 = (pointer, bytes) => {
      const data = M.HEAPU8.subarray(pointer, pointer + bytes);
      let binary = '';
      for (let i = 0; i < data.length; i += 0x8000) {
        binary += String.fromCharCode(...data.subarray(i, i + 0x8000));
      }
      return btoa(binary);
    };
    const page = base64(M._vk_info_page_rgba(), width * height * 4);
    const page2x = twice ? base64(M._vk_info_page_2x_rgba(2 * width, 2 * height),
      16 * width * height) : '';
    return { width, height, page, page2x };
  }, twice);
  return {
    width: pictures.width,
    height: pictures.height,
    page: Buffer.from(pictures.page, 'base64'),
    page2x: Buffer.from(pictures.page2x, 'base64'),
  };
}

// Mean and largest difference [level] over red, green and blue between a screenshot and the
// picture `expected(x, y, channel)` of its size.
function difference(shot, expected) {
  let sum = 0;
  let largest = 0;
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      for (let c = 0; c < 3; ++c) {
        const d = Math.abs(shot.rgba[(y * shot.width + x) * 4 + c] - expected(x, y, c));
        sum += d;
        if (d > largest) largest = d;
      }
    }
  }
  return { mean: sum / (3 * shot.width * shot.height), largest };
}

// `rgba` (width x height) scaled to `w` x `h` by area averaging, in floating point: each new pixel
// the mean of the pixels under it, weighted by their share of it. Returns (x, y, channel) -> level.
function areaAverage(rgba, width, height, w, h) {
  const sx = width / w;
  const sy = height / h;
  const share = (a, b, i) => Math.max(0, Math.min(b, i + 1) - Math.max(a, i));
  const out = new Uint8Array(w * h * 3);
  for (let y = 0; y < h; ++y) {
    const y0 = y * sy;
    const y1 = (y + 1) * sy;
    for (let x = 0; x < w; ++x) {
      const x0 = x * sx;
      const x1 = (x + 1) * sx;
      const sum = [0, 0, 0];
      for (let j = Math.floor(y0); j < Math.min(height, Math.ceil(y1)); ++j) {
        for (let i = Math.floor(x0); i < Math.min(width, Math.ceil(x1)); ++i) {
          const weight = share(x0, x1, i) * share(y0, y1, j);
          for (let c = 0; c < 3; ++c) sum[c] += weight * rgba[(j * width + i) * 4 + c];
        }
      }
      for (let c = 0; c < 3; ++c) out[(y * w + x) * 3 + c] = Math.round(sum[c] / (sx * sy));
    }
  }
  return (x, y, c) => out[(y * w + x) * 3 + c];
}

describe('layout', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => browser?.close());

  test('every component at its place from the layout table', async () => {
    await withPage(browser, {}, async (page) => {
      await page.click('#Button6');
      const all = await places(page);
      assert.equal(all.length, 36);
      for (const c of all.filter((c) => c.shown && c.name !== 'Panel6' && c.name !== 'Image5' &&
        c.name !== 'Button6')) {
        const { table, shownAt } = c;
        assert.deepEqual([shownAt.x, shownAt.y], [table.x, table.y], `${c.name} placed`);
        if (c.sizedToText) continue;
        if (c.kind === 'RadioButton' || c.kind === 'CheckBox') {
          // Widened where the caption needs it, never narrower than laid out.
          assert.ok(shownAt.w >= table.w, `${c.name} ${shownAt.w} wide`);
          assert.equal(shownAt.h, table.h, `${c.name} high`);
        } else {
          assert.deepEqual([shownAt.w, shownAt.h], [table.w, table.h], `${c.name} sized`);
        }
      }
      // No caption is cut off.
      const clipped = await page.evaluate(() => [...document.querySelectorAll('#client .component')]
        .filter((node) => !node.hidden && node.scrollWidth > node.clientWidth + 1 &&
          node.tagName !== 'INPUT')
        .map((node) => node.id));
      assert.deepEqual(clipped, []);
    });
  });

  test('the info panel covers the view and the side panel', async () => {
    await withPage(browser, {}, async (page) => {
      const covered = await page.evaluate(() => {
        const panel = document.getElementById('Panel6');
        return ['PaintBox1', 'Button1', 'ScrollBar1', 'Edit1'].map((id) => {
          const box = document.getElementById(id).getBoundingClientRect();
          const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
          return [id, panel.contains(top)];
        });
      });
      assert.deepEqual(covered, covered.map(([id]) => [id, true]));
    });
  });

  // The view takes its 640 x 640 place in the layout at every device pixel ratio, as the other
  // components keep theirs; each frame pixel is a block of whole device pixels.
  for (const ratio of [1, 1.5, 2]) {
    test(`the view at its place, never blurred, at a device pixel ratio of ${ratio}`,
      skipUnless(lacksRatio(ratio)), async () => {
        await withPage(browser, { ratio, viewport: { width: 1400, height: 900 } }, async (page) => {
          await page.click('#Button6');
          const view = await page.evaluate(() => {
            const canvas = document.getElementById('PaintBox1');
            const box = canvas.getBoundingClientRect();
            const client = document.getElementById('client').getBoundingClientRect();
            const at = (id) => {
              const r = document.getElementById(id).getBoundingClientRect();
              return [r.left - client.left, r.top - client.top];
            };
            return {
              ratio: devicePixelRatio,
              canvas: [canvas.width, canvas.height],
              css: [box.width, box.height],
              rendering: getComputedStyle(canvas).imageRendering,
              panels: [at('Panel1'), at('Panel2'), at('Button1')],
            };
          });
          assert.equal(view.ratio, ratio);
          assert.deepEqual(view.canvas, [640, 640], 'the frame stays 640 x 640');
          assert.deepEqual(view.css, [640, 640], 'the view 640 x 640 CSS pixels');
          assert.equal(view.rendering, 'pixelated');
          const table = await page.evaluate(() => {
            const t = window.velkara.layout();
            const c = (name) => t.find((x) => x.name === name);
            return [[c('Panel1').x, c('Panel1').y], [c('Panel2').x, c('Panel2').y],
              [c('Panel2').x + c('Button1').x, c('Panel2').y + c('Button1').y]];
          });
          assert.deepEqual(view.panels, table, 'the view and the side panel at the table\'s places');
          // After a run has drawn the curves and both markers, what the screen shows of the view
          // against the canvas's own pixels.
          await page.runExactly(20000);
          await page.moveTo(0, 0);
          const box = await page.box('#PaintBox1');
          const shot = decodePng(await page.screenshot(box));
          const frame = await canvasPixels(page);
          if (TiledSampling[engineName] && !Number.isInteger(ratio)) {
            assertOverlapped(shot, frame, ratio);
            console.log(`ratio ${ratio}: every device pixel in the colour of a frame pixel under ` +
              `it (${engineName} samples its picture tiles each on its own)`);
          } else {
            const blocks = assertBlocks(shot, frame, ratio);
            console.log(`ratio ${ratio}: blocks of ${blocks.join(' or ')} device pixels`);
          }
        });
      });
  }

  // What the screen shows of the info page, in its 986 x 530 place at every device pixel ratio.
  // At 1 its pixels as they are; from 1.5 on the page at twice the pixels at the screen's own
  // resolution: pixel for pixel at 2, and at 1.5 scaled down smoothly, each device pixel the mean
  // of what lies under it (within a level of an area average computed here), far from the 1x
  // page's blocks and from a pick of every other pixel of the page at twice the pixels.
  for (const ratio of [1, 1.5, 2]) {
    test(`the info page at the screen's resolution at a device pixel ratio of ${ratio}`,
      skipUnless(lacksRatio(ratio)), async () => {
        await withPage(browser, { ratio, viewport: { width: 1400, height: 900 } }, async (page) => {
          const { width, height, page: page1x, page2x } = await infoPictures(page, ratio > 1);
          await page.moveTo(0, 0);
          const box = await page.box('#Image5 canvas');
          assert.deepEqual([box.width, box.height], [width, height], 'its place [CSS pixel]');
          const shot = decodePng(await page.screenshot(box));
          const device = [Math.round(width * ratio), Math.round(height * ratio)];
          assert.deepEqual([shot.width, shot.height], device, 'its place [device pixel]');
          const at = (rgba, w) => (x, y, c) => rgba[(y * w + x) * 4 + c];
          if (ratio === 1) {
            assert.equal(difference(shot, at(page1x, width)).largest, 0, 'the page as it is');
          } else if (ratio === 2) {
            assert.equal(difference(shot, at(page2x, 2 * width)).largest, 0,
              'the page at twice the pixels, pixel for pixel');
          } else {
            const smooth = difference(shot, areaAverage(page2x, 2 * width, 2 * height, ...device));
            const blocks = difference(shot, (x, y, c) =>
              page1x[(Math.floor(y / ratio) * width + Math.floor(x / ratio)) * 4 + c]);
            const picks = difference(shot, (x, y, c) =>
              page2x[(Math.floor(y * 2 / ratio) * 2 * width + Math.floor(x * 2 / ratio)) * 4 + c]);
            console.log(`ratio ${ratio}: from the area average mean ${smooth.mean.toFixed(3)}, ` +
              `largest ${smooth.largest}; from the 1x page's blocks mean ` +
              `${blocks.mean.toFixed(3)}; from picked pixels mean ${picks.mean.toFixed(3)}`);
            assert.ok(smooth.largest <= 1, `${smooth.largest} levels from the area average`);
            assert.ok(blocks.mean > 10 * smooth.mean, 'not the 1x page in blocks');
            assert.ok(picks.mean > 10 * smooth.mean, 'not every other pixel picked');
          }
        });
      });
  }

  // viewport
  for (const [width, height] of [[1024, 768], [800, 600]]) {
    test(`at ${width} x ${height} the window fits and every control is in reach`, async () => {
      await withPage(browser, { viewport: { width, height } }, async (page) => {
        const controls = ['Button6'];
        const check = async () => {
          for (const id of controls) {
            const box = await page.box(`#${id}`);
            assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= width &&
              box.y + box.height <= height, `${id} in view: ${JSON.stringify(box)}`);
            // What a tap or click at its middle lands on is the control or its caption.
            const hit = await page.evaluate((target, x, y) => {
              const top = document.elementFromPoint(x, y);
              const node = document.getElementById(target);
              return top === node || node.parentElement.contains(top);
            }, id, box.x + box.width / 2, box.y + box.height / 2);
            assert.ok(hit, `a tap on ${id} reaches it`);
          }
        };
        await check();
        await page.click('#Button6');
        controls.splice(0, 1, 'Button1', 'Button3', 'Button2', 'Button5', 'Button7',
          'RadioButton1', 'RadioButton2', 'RadioButton3', 'RadioButton4', 'CheckBox1',
          'CheckBox2', 'ScrollBar1', 'Edit1', 'Edit2', 'PaintBox1');
        await check();
        // No scrolling needed, and none possible.
        const scroll = await page.evaluate(() => [document.scrollingElement.scrollWidth,
          document.scrollingElement.scrollHeight]);
        assert.ok(scroll[0] <= width && scroll[1] <= height, `scrolls: ${scroll}`);
      });
    });
  }

  test('on a 1024 x 768 touch screen a tap works the controls', skipUnless(lacks('touch')),
    async () => {
      await withPage(browser, { viewport: { width: 1024, height: 768 }, touch: true },
        async (page) => {
          await page.tap('#Button6');
          assert.equal((await page.state()).infoShown, false);
          await page.tap('#Button1');
          await page.waitFor(() => window.velkara.state().stepCount > 0);
          await page.tap('#RadioButton4');
          assert.equal(await page.checked('#RadioButton4'), true);
        });
    });
});

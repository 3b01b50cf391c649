// The window as laid out: every component at its place from the layout table, the view 640 x 640
// device pixels at any device pixel ratio, never smoothed, the info panel over everything, and on
// a 1024 x 768 tablet the whole window in view with every control reachable by touch.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { decodePng, launch, openPage } from './support.mjs';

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

describe('layout', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => browser?.close());

  test('every component at its place from the layout table', async () => {
    const { page, problems, context } = await openPage(browser);
    try {
      await page.getByRole('button', { name: 'Simulation' }).click();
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
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('the info panel covers the view and the side panel', async () => {
    const { page, problems, context } = await openPage(browser);
    try {
      const covered = await page.evaluate(() => {
        const panel = document.getElementById('Panel6');
        return ['PaintBox1', 'Button1', 'ScrollBar1', 'Edit1'].map((id) => {
          const box = document.getElementById(id).getBoundingClientRect();
          const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
          return [id, panel.contains(top)];
        });
      });
      assert.deepEqual(covered, covered.map(([id]) => [id, true]));
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  // device pixel ratio, where the side panel then begins [CSS pixel]
  for (const [ratio, sidePanelLeft] of [[1, 664], [2, 344], [1.25, 536]]) {
    test(`the view shows frames pixel for pixel at a device pixel ratio of ${ratio}`, async () => {
      const { page, problems, context } = await openPage(browser, {
        context: { deviceScaleFactor: ratio, viewport: { width: 1400, height: 900 } },
      });
      try {
        await page.getByRole('button', { name: 'Simulation' }).click();
        const view = await page.evaluate(() => {
          const canvas = document.getElementById('PaintBox1');
          const box = canvas.getBoundingClientRect();
          const side = document.getElementById('Panel2').getBoundingClientRect();
          const client = document.getElementById('client').getBoundingClientRect();
          return {
            canvas: [canvas.width, canvas.height],
            device: [box.width * devicePixelRatio, box.height * devicePixelRatio],
            rendering: getComputedStyle(canvas).imageRendering,
            sideLeft: side.left - client.left,
          };
        });
        assert.deepEqual(view.canvas, [640, 640]);
        assert.deepEqual(view.device.map(Math.round), [640, 640]);
        assert.equal(view.rendering, 'pixelated');
        assert.equal(view.sideLeft, sidePanelLeft, 'the side panel follows the view at its gap');
        // What the screen shows of the view is the frame, pixel for pixel: a screenshot of it
        // (in device pixels) against the canvas's own pixels, after a run has drawn the curves
        // and both markers.
        await page.evaluate(() => window.velkara.runExactly(20000));
        const box = await page.locator('#PaintBox1').boundingBox();
        const shot = decodePng(await page.screenshot({ clip: box }));
        assert.deepEqual([shot.width, shot.height], [640, 640]);
        const frame = Buffer.from(await page.evaluate(() => {
          const canvas = document.getElementById('PaintBox1');
          const copy = document.createElement('canvas');
          copy.width = canvas.width;
          copy.height = canvas.height;
          const context = copy.getContext('2d', { willReadFrequently: true });
          context.drawImage(canvas, 0, 0);
          const { data } = context.getImageData(0, 0, copy.width, copy.height);
          let binary = '';
          for (let i = 0; i < data.length; i += 0x8000) {
            binary += String.fromCharCode(...data.subarray(i, i + 0x8000));
          }
          return btoa(binary);
        }), 'base64');
        let differing = 0;
        for (let i = 0; i < frame.length; i += 4) {
          if (frame[i] !== shot.rgba[i] || frame[i + 1] !== shot.rgba[i + 1] ||
            frame[i + 2] !== shot.rgba[i + 2]) ++differing;
        }
        assert.equal(differing, 0, 'pixels shown otherwise than composed');
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });
  }

  // viewport, whether it is a touch screen
  for (const [width, height] of [[1024, 768], [800, 600]]) {
    test(`at ${width} x ${height} the window fits and every control takes a tap`, async () => {
      const { page, problems, context } = await openPage(browser, {
        context: { viewport: { width, height }, hasTouch: true },
      });
      try {
        const controls = ['Button6'];
        const check = async () => {
          for (const id of controls) {
            const box = await page.locator(`#${id}`).boundingBox();
            assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= width &&
              box.y + box.height <= height, `${id} in view: ${JSON.stringify(box)}`);
            // What a tap at its middle lands on is the control or its caption.
            const hit = await page.evaluate(([target, x, y]) => {
              const top = document.elementFromPoint(x, y);
              const node = document.getElementById(target);
              return top === node || node.parentElement.contains(top);
            }, [id, box.x + box.width / 2, box.y + box.height / 2]);
            assert.ok(hit, `a tap on ${id} reaches it`);
          }
        };
        await check();
        await page.locator('#Button6').tap();
        controls.splice(0, 1, 'Button1', 'Button3', 'Button2', 'Button5', 'Button7',
          'RadioButton1', 'RadioButton2', 'RadioButton3', 'RadioButton4', 'CheckBox1',
          'CheckBox2', 'ScrollBar1', 'Edit1', 'Edit2', 'PaintBox1');
        await check();
        // No scrolling needed, and none possible.
        const scroll = await page.evaluate(() => [document.scrollingElement.scrollWidth,
          document.scrollingElement.scrollHeight]);
        assert.ok(scroll[0] <= width && scroll[1] <= height, `scrolls: ${scroll}`);
        // A tap works the control: "Start" by touch starts the run.
        await page.locator('#Button1').tap();
        await page.waitForFunction(() => window.velkara.state().stepCount > 0);
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });
  }
});

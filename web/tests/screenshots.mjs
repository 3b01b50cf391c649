// Screenshots of the page for the README, a run paused after 40 000 steps in each but the first
// tablet's, which shows the page as it opens, the info page over the window:
//   docs/web-paused.png         Chromium, a window-sized viewport
//   docs/web-1024x768.png       Chromium as a tablet shows it: 1024 x 768 CSS pixels at 2 device
//                               pixels each (2048 x 1536), the info page at twice the pixels
//   docs/web-1024x768-run.png   the same, the orbit plane tilted
//   docs/web-firefox.png        Firefox, a window-sized viewport
//   docs/web-webkit.png         WebKit (WebKitGTK's MiniBrowser), a window-sized viewport
//   docs/web-1024x768-firefox.png, docs/web-1024x768-webkit.png
//                               the tablet's page as it opens in Firefox and WebKit, the info
//                               page at twice the pixels
//   node web/tests/screenshots.mjs [file ...]   (all of them, or the files named)

import { writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { launch, repoDir, withPage } from './support.mjs';

const Window = { width: 1018, height: 673 };
const Tablet = { width: 1024, height: 768 };
const all = [
  { engine: 'chromium', file: 'docs/web-paused.png', viewport: Window },
  { engine: 'chromium', file: 'docs/web-1024x768.png', viewport: Tablet, ratio: 2, opened: true },
  { engine: 'chromium', file: 'docs/web-1024x768-run.png', viewport: Tablet, ratio: 2,
    tilted: true },
  { engine: 'firefox', file: 'docs/web-firefox.png', viewport: Window },
  { engine: 'firefox', file: 'docs/web-1024x768-firefox.png', viewport: Tablet, ratio: 2,
    opened: true },
  { engine: 'webkit', file: 'docs/web-webkit.png', viewport: Window },
  { engine: 'webkit', file: 'docs/web-1024x768-webkit.png', viewport: Tablet, ratio: 2,
    opened: true },
];
const named = process.argv.slice(2);
const shots = all.filter((s) => named.length === 0 || named.includes(s.file));

for (const engine of new Set(shots.map((s) => s.engine))) {
  const browser = await launch(engine);
  try {
    for (const shot of shots.filter((s) => s.engine === engine)) {
      await withPage(browser, { viewport: shot.viewport, ratio: shot.ratio ?? 1 }, async (page) => {
        if (!shot.opened) {
          await page.click('#Button6');
          if (shot.tilted) await page.click('#RadioButton4');
          await page.runExactly(40000);
          // runExactly leaves the run paused: "Weiter" shows in place of "Pause".
        }
        await page.unfocus();
        writeFileSync(resolve(repoDir, shot.file), await page.screenshot());
      });
      console.log(`${shot.file} (${browser.version})`);
    }
  } finally {
    await browser.close();
  }
}

// Screenshots of the page in headless Chromium, for the README:
//   docs/web-paused.png     a run paused after 40 000 steps, window-sized viewport
//   docs/web-1024x768.png   the same on a 1024 x 768 tablet viewport, the orbit plane tilted
//   node web/tests/screenshots.mjs

import { resolve } from 'node:path';
import { launch, openPage, repoDir } from './support.mjs';

const shots = [
  { file: 'docs/web-paused.png', viewport: { width: 1018, height: 673 }, tilted: false },
  { file: 'docs/web-1024x768.png', viewport: { width: 1024, height: 768 }, tilted: true },
];

const browser = await launch();
try {
  for (const shot of shots) {
    const { page, problems, context } = await openPage(browser, {
      context: { viewport: shot.viewport, hasTouch: shot.viewport.width === 1024 },
    });
    await page.getByRole('button', { name: 'Simulation' }).click();
    if (shot.tilted) await page.getByRole('radio', { name: 'gekippt', exact: true }).check();
    await page.evaluate(() => window.velkara.runExactly(40000));
    // runExactly leaves the run paused: "Weiter" shows in place of "Pause".
    await page.mouse.move(0, 0);
    await page.screenshot({ path: resolve(repoDir, shot.file) });
    if (problems.length) throw new Error(problems.join('\n'));
    await context.close();
    console.log(shot.file);
  }
} finally {
  await browser.close();
}

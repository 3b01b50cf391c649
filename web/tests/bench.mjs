// Steps per second of the web page's run in each browser engine, beside the desktop program's
// RunLoop on the same machine, in one run:
//   node web/tests/bench.mjs [rounds] [engine ...]      (engines: chromium firefox webkit; all)
// The desktop figure comes from bench_window (VELKARA_BENCH_WINDOW, else build/release's), run
// on Qt's offscreen platform; the page from VELKARA_WEB_PAGE (else build/web/velkara.html).
// All at speed 25, the speed bar's start position, each the median of `rounds` rounds of a second.
//   page run loop   the page as a user runs it: "Start", slices between the browser's tasks,
//                   the last composition of each slice presented on the canvas, readouts written
//   one task        the test hook's runExactly: the same steps and presents in one task, without
//                   the slicing (the page's ceiling)
//   longest slice   the page's own timing of its slices over the rounds of the run loop

import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { Engines } from './engine.mjs';
import { launch, pagePath, repoDir, withPage } from './support.mjs';

const rounds = Math.max(1, Number(process.argv[2] || 5));
const engines = process.argv.length > 3 ? process.argv.slice(3) : Engines;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function desktop() {
  const program = process.env.VELKARA_BENCH_WINDOW ||
    resolve(repoDir, 'build/release/bench/bench_window');
  if (!existsSync(program)) {
    console.log(`desktop: no ${program} (cmake --build build/release --target bench_window)`);
    return null;
  }
  const output = execFileSync(program, [String(rounds), '--no-pause'], {
    env: { ...process.env, QT_QPA_PLATFORM: process.env.QT_QPA_PLATFORM || 'offscreen' },
    encoding: 'utf8',
  });
  const match = /RunLoop at speed 25:\s+([\d.]+) steps\/s/.exec(output);
  if (!match) throw new Error(`bench_window printed no RunLoop figure:\n${output}`);
  return Number(match[1]);
}

async function measure(engine) {
  const browser = await launch(engine);
  try {
    return await withPage(browser, {}, async (page) => {
      await page.click('#Button6');
      await page.click('#Button1');
      await page.wait(300); // warm-up
      await page.evaluate(() => window.velkara.resetSliceTiming?.());
      const loopRates = [];
      for (let i = 0; i < rounds; ++i) {
        loopRates.push(await page.evaluate(async () => {
          const from = window.velkara.state().stepCount;
          const begin = performance.now();
          await new Promise((done) => setTimeout(done, 1000));
          const steps = window.velkara.state().stepCount - from;
          return steps / ((performance.now() - begin) / 1000);
        }));
      }
      const longest = (await page.state()).longestSliceMs;
      await page.click('#Button3');
      const taskRates = [];
      for (let i = 0; i < rounds; ++i) {
        taskRates.push(await page.evaluate(() => {
          const begin = performance.now();
          window.velkara.runExactly(100000);
          return 100000 / ((performance.now() - begin) / 1000);
        }));
      }
      return { version: browser.version, loop: median(loopRates), task: median(taskRates), longest };
    });
  } finally {
    await browser.close();
  }
}

const desktopRate = desktop();
const results = [];
for (const engine of engines) results.push([engine, await measure(engine)]);
const line = (label, value) => console.log(`${label.padEnd(36)}${value}`);
console.log(`page: ${pagePath}; ${rounds} rounds, medians`);
if (desktopRate !== null) line('desktop RunLoop at speed 25:', `${desktopRate.toFixed(0)} steps/s`);
for (const [engine, web] of results) {
  line(`${engine} (${web.version}):`, '');
  line('  page run loop:', `${web.loop.toFixed(0)} steps/s` +
    (desktopRate !== null ? ` (${(web.loop / desktopRate).toFixed(3)} of the desktop)` : '') +
    `, longest slice ${web.longest.toFixed(1)} ms`);
  line('  one task (runExactly):', `${web.task.toFixed(0)} steps/s`);
}

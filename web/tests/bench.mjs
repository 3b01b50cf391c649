// Steps per second of the web page's run in headless Chromium, beside the desktop program's
// RunLoop on the same machine, in one run:
//   node web/tests/bench.mjs [rounds]
// The desktop figure comes from bench_window (VELKARA_BENCH_WINDOW, else build/release's), run
// on Qt's offscreen platform; the page from VELKARA_WEB_PAGE (else build/web/velkara.html).
// Both at speed 25, the speed bar's start position, each the median of `rounds` rounds of a second.
//   page run loop   the page as a user runs it: "Start", slices between the browser's tasks,
//                   every composition presented on the canvas, readouts written
//   one task        the test hook's runExactly: the same steps and presents in one task, without
//                   the slicing (the page's ceiling)

import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { launch, openPage, pagePath, repoDir } from './support.mjs';

const rounds = Math.max(1, Number(process.argv[2] || 5));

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

async function chromium() {
  const browser = await launch();
  try {
    const { page, problems } = await openPage(browser);
    await page.getByRole('button', { name: 'Simulation' }).click();
    await page.getByRole('button', { name: 'Start' }).click();
    await page.waitForTimeout(300); // warm-up
    const loopRates = [];
    for (let i = 0; i < rounds; ++i) {
      const rate = await page.evaluate(async () => {
        const from = window.velkara.state().stepCount;
        const begin = performance.now();
        await new Promise((done) => setTimeout(done, 1000));
        const steps = window.velkara.state().stepCount - from;
        return steps / ((performance.now() - begin) / 1000);
      });
      loopRates.push(rate);
    }
    const longest = (await page.evaluate(() => window.velkara.state())).longestSliceMs;
    await page.getByRole('button', { name: 'Pause' }).click();
    const taskRates = [];
    for (let i = 0; i < rounds; ++i) {
      taskRates.push(await page.evaluate(() => {
        const begin = performance.now();
        window.velkara.runExactly(100000);
        return 100000 / ((performance.now() - begin) / 1000);
      }));
    }
    if (problems.length) throw new Error(problems.join('\n'));
    return { loop: median(loopRates), task: median(taskRates), longest };
  } finally {
    await browser.close();
  }
}

const desktopRate = desktop();
const web = await chromium();
const line = (label, value) => console.log(`${label.padEnd(34)}${value}`);
console.log(`page: ${pagePath}; ${rounds} rounds, medians`);
if (desktopRate !== null) line('desktop RunLoop at speed 25:', `${desktopRate.toFixed(0)} steps/s`);
line('Chromium page run loop:', `${web.loop.toFixed(0)} steps/s` +
  ` (longest slice ${web.longest.toFixed(1)} ms)`);
line('Chromium one task (runExactly):', `${web.task.toFixed(0)} steps/s`);
if (desktopRate !== null) {
  line('ratio page run loop / desktop:', (web.loop / desktopRate).toFixed(3));
}

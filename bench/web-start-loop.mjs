// Loads the built page again and again in one engine and counts how it started, from the page's
// own record of its start-up (web/page/report.js): started at the first attempt, started after a
// failed one (with the errors that ended those), or not started. Run by hand, not by the tests:
//   node bench/web-start-loop.mjs <chromium|firefox|webkit> [loads, default 100]
// Under load, e.g. two busy loops on the two processors the browser may use:
//   taskset -c 2,3 bash -c 'for i in 1 2; do (while :; do :; done) & done;
//       node bench/web-start-loop.mjs webkit 300; kill $(jobs -p)'
import { launchEngine } from '../web/tests/engine.mjs';
import { pageUrl } from '../web/tests/support.mjs';

const engine = process.argv[2] || 'chromium';
const loads = Number(process.argv[3] || 100);
const browser = await launchEngine(engine);
let first = 0;
let recovered = 0;
let failed = 0;
const notes = [];
const startMs = []; // each started load's start-up: its attempts' time in all [ms]
for (let load = 1; load <= loads; ++load) {
  const page = await browser.open({ url: pageUrl });
  let seen = null;
  for (const end = Date.now() + 60000; Date.now() < end;) {
    seen = await page.evaluate(() => ({
      ready: document.documentElement.dataset.ready ?? null,
      attempts: window.velkaraReport?.attempts ?? [],
    })).catch(() => null);
    if (seen?.ready) break;
    await new Promise((done) => setTimeout(done, 20));
  }
  const errors = (seen?.attempts ?? []).filter((a) => a.error).map((a) => a.error.split('\n')[0]);
  if (seen?.ready === 'true') startMs.push(seen.attempts.reduce((sum, a) => sum + a.ms, 0));
  if (seen?.ready === 'true' && errors.length === 0) {
    ++first;
  } else if (seen?.ready === 'true') {
    ++recovered;
    notes.push(`load ${load}: started at attempt ${errors.length + 1}; before: ${errors.join('; ')}`);
  } else {
    ++failed;
    notes.push(`load ${load}: not started (${seen?.ready ?? 'no answer'}): ${errors.join('; ')}`);
  }
  await page.close();
}
await browser.close();
console.log(`${engine} (${browser.version}): ${loads} loads, ${first} started at once, ` +
  `${recovered} after a failed attempt, ${failed} not started`);
startMs.sort((a, b) => a - b);
if (startMs.length) {
  console.log(`start-up: median ${startMs[Math.floor(startMs.length / 2)]} ms, ` +
    `least ${startMs[0]} ms, most ${startMs.at(-1)} ms`);
}
for (const note of notes) console.log(note);
process.exit(failed > 0 ? 1 : 0);

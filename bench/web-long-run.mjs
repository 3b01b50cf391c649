// A long run of the web page in each browser engine, by hand (neither scripts/test nor ctest runs
// it):
//   node bench/web-long-run.mjs [--minutes 30] [--engine chromium|firefox|webkit|all] [--every 5]
// The page (VELKARA_WEB_PAGE, else build/web/velkara.html) is opened from its file as a user opens
// it, and worked by real input only: "Simulation", the speed bar to its end (a click on its right
// arrow, then End) while no run goes, so that the whole run is at full speed, "Start"; `--minutes`
// later "Pause". Every `--every` seconds meanwhile, with the page in front:
//   module memory  the WebAssembly memory's byteLength (state().memoryBytes)
//   JS heap        performance.memory.usedJSHeapSize where the engine has it (Chromium, started
//                  with --enable-precise-memory-info: without it the figure stands still at a
//                  rounded 10 MB); Firefox and WebKit give a page no figure of its heap
//   PSS            the proportional set size summed over the browser's processes (every process
//                  under this one but Xvfb), from /proc: shown, not judged, since it holds the
//                  engine's own caches as well as the page, and a page shared with another
//                  process counts in part (another browser started on the machine lowers it)
//   longest slice  state().longestSliceMs, reset with resetSliceTiming() at every sample from the
//                  end of the warm-up (below): the longest slice of each interval
// After "Pause" the four fields' texts and the view's canvas (FNV-1a 64 of its pixels, as the
// digest tool hashes a frame) must equal the model's after the same number of steps at the same
// speed: the web core (VELKARA_CORE, else build/web/web/velkara_core.js) under node, in a worker
// that follows the page's step count during the run and takes the last steps once the page has
// paused.
//
// The verdict per engine fails on any of:
//   - memory: with the warm-up W0 = min(1 min, run / 2) and windows of L = min(1 min,
//     (run - W0) / 2), the baseline B = the samples in [W0, W0 + L) and the end E = those in the
//     last L of the run: the module memory's largest value in E above B's (no slack: the memory
//     grows by whole 64 KiB pages, and a steady run allocates nothing); the JS heap's largest
//     value in E above B's plus 1 MiB, or its smallest (the floor the collector leaves) above
//     B's smallest plus 1 MiB: a heap that only saws passes, one that climbs fails;
//   - a slice after the warm-up longer than the page's own bound that the scheduler does not
//     account for. The bound: SliceMs, after which a slice calls vk_run no more, plus CallMs, the
//     time one call is fitted to (both read from the page's script), plus one tick of the page's
//     clock (the engine's resolution of performance.now, measured in the page), by which a
//     slice's own timing may run over. On a busy machine the scheduler takes the CPU from the
//     page's thread in the middle of a slice; the page cannot help that. So an interval whose
//     longest slice runs over the bound by X ms counts as held by the machine when the page's
//     thread (the browser's main thread that ran longest in it) was preempted in that interval
//     and waited at least X ms for a CPU (/proc/<pid>/task/<pid>/schedstat and status); every
//     other overrun fails. The table gives both counts; on an idle machine none is held;
//   - the speed anything but the bar's maximum at a sample, or the page hidden (its
//     visibilityState; whether the window has the keyboard focus is only shown: MiniBrowser on a
//     display without a window manager never gets it, while the driver's keys reach the page);
//   - the fields or the canvas after "Pause" other than the model's, or a step after "Pause";
//   - anything the page reported (console errors and warnings, uncaught exceptions).
// The table at the end gives the figures; the exit status is 1 on any failure.

import { readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { isMainThread, parentPort, Worker, workerData } from 'node:worker_threads';
import { Engines, launchEngine } from '../web/tests/engine.mjs';
import { canvasDigest, openPage, pageExists, pagePath, repoDir } from '../web/tests/support.mjs';

const MiB = 1024 * 1024;
const HeapSlackBytes = 1 * MiB;
const CorePath = resolve(repoDir, process.env.VELKARA_CORE || 'build/web/web/velkara_core.js');

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// --- The model: the web core under node, in a worker ---

// Runs the page's run in the core as the page forwards it ("Simulation", the speed, "Start"), up
// to the step count the main thread last sent, and once it sends the final count, answers with
// what the run shows there.
async function referenceRun({ corePath, speed }) {
  process.env.VELKARA_CORE = corePath;
  const { loadCore } = createRequire(import.meta.url)(resolve(repoDir,
    'web/core/tests/loadCore.cjs'));
  const core = await loadCore();
  const { m } = core;
  core.press('Button6');
  core.setSpeed(speed);
  core.press('Button1');
  let target = 0;
  let final = null;
  parentPort.on('message', (message) => {
    if (message.target !== undefined) target = Math.max(target, message.target);
    if (message.final !== undefined) final = message.final;
  });
  for (;;) {
    const goal = final ?? target;
    let done = m._vk_step_count();
    // At most 100000 steps between two looks at the messages.
    for (let chunk = 0; done < goal && chunk < 100000;) {
      const stepped = m._vk_run(Math.min(1000, goal - done));
      if (stepped === 0) throw new Error(`the model's run stopped at step ${done}`);
      chunk += stepped;
      done += stepped;
    }
    if (final !== null && done === final) break;
    await (done < goal ? new Promise((next) => setImmediate(next)) : sleep(50));
  }
  parentPort.postMessage({
    steps: m._vk_step_count(),
    speed: m._vk_speed(),
    readouts: core.readouts(),
    frameDigest: core.text(m._vk_frame_digest()),
  });
}

function startReference(speed) {
  const worker = new Worker(fileURLToPath(import.meta.url),
    { workerData: { corePath: CorePath, speed } });
  let failed = null;
  worker.on('error', (error) => { failed = error; });
  const result = new Promise((done, reject) => {
    worker.once('message', done);
    worker.once('error', reject);
    worker.once('exit', (code) => reject(new Error(`the model's worker ended (${code})`)));
  });
  result.catch(() => {});
  return {
    follow: (steps) => { if (!failed) worker.postMessage({ target: steps }); },
    async finish(steps) {
      worker.postMessage({ final: steps });
      try {
        return await result;
      } finally {
        await worker.terminate();
      }
    },
    stop: () => worker.terminate(),
  };
}

// --- The browser's processes from outside ---

// The browser's processes, every one below this one but the X server: their PSS [byte], summed,
// and per process its main thread's (where a page's script runs in each engine) CPU time, time
// spent ready but waiting for a CPU [ns] (/proc/.../schedstat) and involuntary context switches.
function browserProcesses() {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const name = stat.slice(stat.indexOf('(') + 1, close);
      const parent = Number(stat.slice(close + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push({ pid: Number(entry), name });
    } catch {
      // The process ended meanwhile.
    }
  }
  let pss = 0;
  const threads = new Map();
  const visit = (pid) => {
    for (const child of children.get(pid) ?? []) {
      if (child.name === 'Xvfb') continue;
      try {
        const rollup = readFileSync(`/proc/${child.pid}/smaps_rollup`, 'utf8');
        pss += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0) * 1024;
        const task = `/proc/${child.pid}/task/${child.pid}`;
        const [exec, wait] = readFileSync(`${task}/schedstat`, 'utf8').split(' ').map(Number);
        const status = readFileSync(`${task}/status`, 'utf8');
        const involuntary = Number(/^nonvoluntary_ctxt_switches:\s+(\d+)/m.exec(status)[1]);
        threads.set(child.pid, { exec, wait, involuntary });
      } catch {
        // Ended, or not ours to read.
      }
      visit(child.pid);
    }
  };
  visit(process.pid);
  return { pss, threads };
}

// Between two looks: the page's thread, taken as the main thread that ran longest (the page's run
// keeps it busy), its share of the interval, how long it waited for a CPU [ms] and how often the
// scheduler took the CPU from it.
function pageThread(before, after, intervalMs) {
  let best = null;
  for (const [pid, now] of after.threads) {
    const then = before.threads.get(pid);
    if (!then) continue;
    const ran = now.exec - then.exec;
    if (!best || ran > best.ran) {
      best = { pid, ran, waitMs: (now.wait - then.wait) / 1e6,
        preempted: now.involuntary - then.involuntary };
    }
  }
  return best && { pid: best.pid, busy: best.ran / 1e6 / intervalMs, waitMs: best.waitMs,
    preempted: best.preempted };
}

// --- In the page ---

// The page's bound on a slice, from its own script: SliceMs and CallMs [ms].
function pageTiming() {
  const source = [...document.scripts].map((script) => script.textContent).join('\n');
  const constant = (name) => {
    const match = new RegExp(`const ${name} = ([\\d.]+);`).exec(source);
    return match ? Number(match[1]) : null;
  };
  // The clock's tick: the smallest step of performance.now() seen in 50 ms of reading it.
  let tick = Infinity;
  let last = performance.now();
  for (const end = last + 50; last < end;) {
    const now = performance.now();
    if (now > last) tick = Math.min(tick, now - last);
    last = now;
  }
  return {
    sliceMs: constant('SliceMs'), callMs: constant('CallMs'), tick,
    heap: typeof performance.memory?.usedJSHeapSize === 'number',
  };
}

// One sample; `reset`: the slice timing starts anew afterwards.
function pageSample(reset) {
  const s = window.velkara.state();
  const sample = {
    steps: s.stepCount, speed: s.speed, memory: s.memoryBytes, longest: s.longestSliceMs,
    heap: performance.memory ? performance.memory.usedJSHeapSize : null,
    visible: document.visibilityState === 'visible', focused: document.hasFocus(),
  };
  if (reset) window.velkara.resetSliceTiming();
  return sample;
}

// What the user sees in the four fields, in the description's order of the readouts.
function fieldTexts() {
  return window.velkara.description().readouts.map((id) => document.getElementById(id).value);
}

// --- One engine ---

const max = (values) => Math.max(...values);
const min = (values) => Math.min(...values);
const mib = (bytes) => (bytes / MiB).toFixed(2);

async function longRun(engine, minutes, everySeconds) {
  const failures = [];
  const run = { engine, failures };
  const browser = await launchEngine(engine, { chromiumArgs: ['--enable-precise-memory-info'] });
  run.version = browser.version;
  console.log(`${engine} (${browser.version}): ${minutes} min, a sample every ${everySeconds} s`);
  let reference = null;
  try {
    const opened = await openPage(browser);
    const { page } = opened;
    const timing = await page.evaluate(pageTiming);
    if (timing.sliceMs === null || timing.callMs === null) {
      throw new Error('the page\'s script declares no SliceMs or CallMs');
    }
    run.limit = timing.sliceMs + timing.callMs + timing.tick;
    run.timing = timing;

    // "Simulation", then the speed bar to its end while no run goes: a click on its right arrow
    // (one step, and the bar takes the focus), then End.
    const speed = await page.evaluate(() => window.velkara.description().speed);
    await page.click('#Button6');
    await page.click('#ScrollBar1',
      (box) => ({ x: box.x + box.width - 3, y: box.y + box.height / 2 }));
    await page.press('End');
    const before = await page.state();
    const barValue = await page.value('#ScrollBar1');
    if (before.speed !== speed.max || Number(barValue) !== speed.max || before.running) {
      throw new Error(`before "Start" the speed is ${before.speed} (bar ${barValue}), not ` +
        `${speed.max}, or a run goes`);
    }
    run.speed = speed.max;
    reference = startReference(speed.max);

    await page.click('#Button1');
    const started = Date.now();
    const warmup = Math.min(60, (minutes * 60) / 2);
    const samples = [];
    let lastReport = 0;
    let processes = browserProcesses();
    let looked = Date.now();
    for (let n = 1; ; ++n) {
      const due = started + n * everySeconds * 1000;
      const end = started + minutes * 60000;
      await sleep(Math.max(0, Math.min(due, end) - Date.now()));
      const t = (Date.now() - started) / 1000;
      if (t >= minutes * 60) break;
      const sample = await page.evaluate(pageSample, t >= warmup);
      sample.t = t;
      const now = browserProcesses();
      sample.pss = now.pss;
      sample.thread = pageThread(processes, now, Date.now() - looked);
      processes = now;
      looked = Date.now();
      samples.push(sample);
      reference.follow(sample.steps);
      if (t - lastReport >= 60 || n === 1) {
        lastReport = t;
        console.log(`  ${t.toFixed(0).padStart(5)} s  ${String(sample.steps).padStart(11)} steps` +
          `  module ${mib(sample.memory)} MiB` +
          (sample.heap !== null ? `  heap ${mib(sample.heap)} MiB` : '') +
          `  PSS ${mib(sample.pss)} MiB  longest slice ${sample.longest.toFixed(2)} ms`);
      }
    }

    await page.click('#Button3');
    const pausedAt = Date.now();
    const paused = await page.state();
    const fields = await page.evaluate(fieldTexts);
    const canvas = await canvasDigest(page);
    await sleep(500);
    const later = await page.state();
    run.problems = await opened.problems();
    await opened.close();
    run.steps = paused.stepCount;
    run.rate = paused.stepCount / ((pausedAt - started) / 1000);
    run.samples = samples;

    const caught = Date.now();
    const model = await reference.finish(paused.stepCount);
    reference = null;
    run.catchUp = (Date.now() - caught) / 1000;
    console.log(`  paused at step ${paused.stepCount}; the model caught up in ` +
      `${run.catchUp.toFixed(1)} s`);

    // The verdict.
    const total = minutes * 60;
    const span = Math.min(60, (total - warmup) / 2);
    const base = samples.filter((s) => s.t >= warmup && s.t < warmup + span);
    const last = samples.filter((s) => s.t >= total - span);
    if (base.length === 0 || last.length === 0) {
      throw new Error(`too few samples for the windows of ${span} s: a shorter --every`);
    }
    const judged = samples.filter((s) => s.t >= warmup);
    run.memory = { first: samples[0].memory, base: max(base.map((s) => s.memory)),
      end: max(last.map((s) => s.memory)) };
    if (run.memory.end > run.memory.base) {
      failures.push(`module memory grew: ${run.memory.base} bytes in [${warmup}, ` +
        `${warmup + span}) s, ${run.memory.end} at the end`);
    }
    if (timing.heap) {
      const heap = (list) => list.map((s) => s.heap);
      run.heap = { baseMax: max(heap(base)), baseMin: min(heap(base)), endMax: max(heap(last)),
        endMin: min(heap(last)) };
      if (run.heap.endMax > run.heap.baseMax + HeapSlackBytes) {
        failures.push(`JS heap's peak grew: ${mib(run.heap.baseMax)} to ` +
          `${mib(run.heap.endMax)} MiB`);
      }
      if (run.heap.endMin > run.heap.baseMin + HeapSlackBytes) {
        failures.push(`JS heap's floor grew: ${mib(run.heap.baseMin)} to ` +
          `${mib(run.heap.endMin)} MiB`);
      }
    }
    run.pss = { base: max(base.map((s) => s.pss)), end: max(last.map((s) => s.pss)) };
    // The first sample at or after the warm-up still holds the warm-up's slices.
    run.warmupSlice = max(samples.filter((s) => s.t < warmup).concat(judged.slice(0, 1))
      .map((s) => s.longest));
    const sliced = judged.slice(1);
    run.longest = max(sliced.map((s) => s.longest).concat([0]));
    const over = sliced.filter((s) => s.longest > run.limit);
    // An overrun the scheduler accounts for: the page's thread had the CPU taken from it in that
    // interval and waited at least as long as the slice ran over.
    const held = (s) => s.thread && s.thread.preempted > 0 &&
      s.thread.waitMs >= s.longest - run.limit;
    const unexplained = over.filter((s) => !held(s));
    run.intervals = sliced.length;
    run.over = over.length;
    run.held = over.length - unexplained.length;
    const waits = judged.filter((s) => s.thread).map((s) => s.thread);
    run.thread = waits.length ? {
      busy: waits.reduce((sum, w) => sum + w.busy, 0) / waits.length,
      waitMs: waits.reduce((sum, w) => sum + w.waitMs, 0) / waits.length,
      preempted: waits.reduce((sum, w) => sum + w.preempted, 0) / waits.length,
    } : null;
    if (unexplained.length) {
      failures.push(`${unexplained.length} of ${sliced.length} intervals with a slice over ` +
        `${run.limit.toFixed(2)} ms that the scheduler does not account for: ` +
        unexplained.slice(0, 5).map((s) => `${s.longest.toFixed(2)} ms at ${s.t.toFixed(0)} s ` +
          `(thread waited ${s.thread ? s.thread.waitMs.toFixed(1) : '?'} ms, preempted ` +
          `${s.thread ? s.thread.preempted : '?'} times)`).join(', '));
    }
    const offSpeed = samples.filter((s) => s.speed !== speed.max);
    if (offSpeed.length) {
      failures.push(`speed ${offSpeed[0].speed} at ${offSpeed[0].t.toFixed(0)} s`);
    }
    const hidden = samples.filter((s) => !s.visible);
    if (hidden.length) {
      failures.push(`the page hidden at ${hidden.length} samples, from ` +
        `${hidden[0].t.toFixed(0)} s`);
    }
    run.unfocused = samples.filter((s) => !s.focused).length;

    if (later.stepCount !== paused.stepCount || !paused.paused) {
      failures.push(`"Pause" did not hold: ${paused.stepCount} steps, ${later.stepCount} later`);
    }
    if (model.steps !== paused.stepCount || model.speed !== paused.speed) {
      failures.push(`the model ran ${model.steps} steps at ${model.speed}, the page ` +
        `${paused.stepCount} at ${paused.speed}`);
    }
    const modelFrame = model.frameDigest.split(' ')[2];
    run.fields = JSON.stringify(fields) === JSON.stringify(model.readouts);
    run.canvas = canvas === modelFrame;
    run.ownDigest = paused.frameDigest === model.frameDigest;
    if (!run.fields) {
      failures.push(`fields ${JSON.stringify(fields)}, the model's ` +
        JSON.stringify(model.readouts));
    }
    if (!run.canvas) failures.push(`canvas ${canvas}, the model's frame ${model.frameDigest}`);
    if (!run.ownDigest) {
      failures.push(`the page's frame "${paused.frameDigest}", the model's "${model.frameDigest}"`);
    }
    run.fieldTexts = fields;
    run.frame = model.frameDigest;
    if (run.problems.length) failures.push(`the page reported: ${run.problems.join('; ')}`);
  } catch (error) {
    failures.push(`the run broke off: ${error.message}`);
  } finally {
    if (reference) await reference.stop();
    await browser.close();
  }
  return run;
}

// --- The table ---

function report(runs, minutes) {
  const columns = [
    ['engine', (r) => r.engine],
    ['steps', (r) => (r.steps !== undefined ? String(r.steps) : '-')],
    ['steps/s', (r) => (r.rate ? r.rate.toFixed(0) : '-')],
    ['module MiB first/B/end', (r) => (r.memory ? `${mib(r.memory.first)}/${mib(r.memory.base)}/` +
      `${mib(r.memory.end)}` : '-')],
    ['JS heap MiB B min-max / end min-max', (r) => (r.heap ? `${mib(r.heap.baseMin)}-` +
      `${mib(r.heap.baseMax)} / ${mib(r.heap.endMin)}-${mib(r.heap.endMax)}`
      : 'none (not given)')],
    ['PSS MiB B/end', (r) => (r.pss ? `${mib(r.pss.base)}/${mib(r.pss.end)}` : '-')],
    ['slice ms warm-up/after (bound)', (r) => (r.limit !== undefined && r.longest !== undefined
      ? `${r.warmupSlice.toFixed(2)}/${r.longest.toFixed(2)} (${r.limit.toFixed(2)})` : '-')],
    ['over: all/held', (r) => (r.over !== undefined ? `${r.over}/${r.held}` : '-')],
    ['fields', (r) => (r.fields === undefined ? '-' : r.fields ? 'equal' : 'DIFFER')],
    ['canvas', (r) => (r.canvas === undefined ? '-' : r.canvas ? 'equal' : 'DIFFER')],
    ['verdict', (r) => (r.failures.length ? 'FAIL' : 'pass')],
  ];
  const rows = runs.map((r) => columns.map(([, cell]) => cell(r)));
  const widths = columns.map(([title], i) =>
    Math.max(title.length, ...rows.map((row) => row[i].length)));
  const line = (cells) => cells.map((cell, i) => cell.padEnd(widths[i])).join('  ').trimEnd();
  console.log(`\npage ${pagePath}, ${minutes} min at full speed; B: the baseline window after ` +
    'the warm-up, end: the last window');
  console.log(line(columns.map(([title]) => title)));
  for (const row of rows) console.log(line(row));
  for (const r of runs) {
    if (r.timing) {
      console.log(`${r.engine}: ${r.version}; bound ${r.timing.sliceMs} + ${r.timing.callMs} + ` +
        `tick ${r.timing.tick.toFixed(3)} ms; ${r.intervals ?? 0} intervals judged` +
        (r.unfocused ? `; the window without keyboard focus at ${r.unfocused} samples` : '') +
        (r.thread ? `; the page's thread per interval: busy ` +
          `${(100 * r.thread.busy).toFixed(0)} %, ` +
          `waited ${r.thread.waitMs.toFixed(1)} ms, preempted ${r.thread.preempted.toFixed(1)} ` +
          'times on average' : '') +
        (r.frame ? `; at "Pause": ${r.fieldTexts.join(' | ')}; ${r.frame}` : ''));
    }
    for (const failure of r.failures) console.log(`${r.engine} FAIL: ${failure}`);
  }
}

function options(argv) {
  const given = { minutes: 30, engine: 'all', every: 5 };
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    if (!(key in given) || argv[i + 1] === undefined) {
      throw new Error('usage: node bench/web-long-run.mjs [--minutes 30] ' +
        '[--engine chromium|firefox|webkit|all] [--every 5]');
    }
    given[key] = key === 'engine' ? argv[i + 1] : Number(argv[i + 1]);
  }
  if (!(given.minutes > 0) || !(given.every > 0)) throw new Error('--minutes and --every: > 0');
  if (given.engine !== 'all' && !Engines.includes(given.engine)) {
    throw new Error(`--engine: one of ${Engines.join(', ')} or all`);
  }
  return given;
}

async function main() {
  const { minutes, engine, every } = options(process.argv.slice(2));
  if (!pageExists()) {
    throw new Error(`no page at ${pagePath}: build it first (scripts/web --build)`);
  }
  const runs = [];
  for (const name of engine === 'all' ? Engines : [engine]) {
    runs.push(await longRun(name, minutes, every));
  }
  report(runs, minutes);
  process.exitCode = runs.some((r) => r.failures.length) ? 1 : 0;
}

if (isMainThread) {
  await main();
} else {
  await referenceRun(workerData);
}

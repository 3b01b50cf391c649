// Loads the web page in WebKitGTK's MiniBrowser again and again and counts the loads whose start-up
// failed, with the error each one threw. Not a test (scripts/test does not run it): a tool for the
// start-up trap described in docs/webkit-wasm-start-up-fault.md.
//
//   node bench/webkit-load-loop.mjs [--loads 150] [--busy 6] [--fresh]
//                                   [--module build/web/web/velkara_core.js]
//
// The page is assembled anew from web/page/ and the given module (build/web-names/ for a module
// with its function names, linked with --profiling-funcs), with one change: the start-up's catch
// also writes the error's stack into the page's data-error attribute, since the test adapter's
// problem listener comes only after the load. JSC_* variables of the environment reach
// MiniBrowser's web process (through WebKitWebDriver), e.g. JSC_useOMGJIT=false. --busy starts
// that many busy shell loops beside the browser, on the CPUs this process may use: run it under
// `taskset -c 2,3` to load two cores, as CI has.

import { execFileSync, spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { launchEngine } from '../web/tests/engine.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const { values: options } = parseArgs({
  options: {
    loads: { type: 'string', default: '150' },
    busy: { type: 'string', default: '0' },
    module: { type: 'string', default: join(root, 'build/web/web/velkara_core.js') },
    // Longest wait for one load's start-up [ms]: a page that neither started nor failed by then
    // counts as hung.
    wait: { type: 'string', default: '60000' },
    // A new browser (MiniBrowser and its web process) for every load, as each test file has one,
    // in place of one browser loading the page again and again.
    fresh: { type: 'boolean', default: false },
  },
});
const loads = Number(options.loads);
// Each launch of the adapter's X display adds an exit listener: one a load with --fresh.
if (options.fresh) process.setMaxListeners(0);
const wait = Number(options.wait);

// The probe page: the page's own sources, its start-up failure written into the document.
const work = mkdtempSync(join(tmpdir(), 'velkara-load-loop-'));
const pageDir = join(work, 'page');
cpSync(join(root, 'web/page'), pageDir, { recursive: true });
const appPath = join(pageDir, 'app.js');
const app = readFileSync(appPath, 'utf8');
const failed = "document.documentElement.dataset.ready = 'failed';";
if (!app.includes(failed)) throw new Error(`app.js: no "${failed}" to add the error to`);
// JSC's error.stack holds the frames only, not the message.
// The start-up on the page's own thread, where the fault was first seen, not in the workers that
// the page now runs it in.
const inWorkers = 'const image = binary ? await startUpImage(';
if (!app.includes(inWorkers)) throw new Error(`app.js: no "${inWorkers}" to run the start-up in the page`);
const initCall = '      M._vk_init();\n    }';
if (!app.includes(initCall)) throw new Error(`app.js: no "${initCall}" to hash the first frame after`);
// The first frame (640 x 640 RGBA, the curves' background under the moons) as an FNV-1a hash in
// data-frame: a start-up that computed a wrong curve without trapping shows as another hash.
const frameHash = `{ const pixels = M.HEAPU8.subarray(M._vk_frame_rgba(), ` +
  `M._vk_frame_rgba() + 640 * 640 * 4); let hash = 0x811c9dc5; for (const byte of pixels) ` +
  `hash = Math.imul(hash ^ byte, 16777619) >>> 0; document.documentElement.dataset.frame = ` +
  `String(hash); }`;
writeFileSync(appPath, app.replace(inWorkers, 'const image = false ? await startUpImage(')
  .replace(initCall, `      M._vk_init(); ${frameHash}\n    }`).replace(failed,
  `document.documentElement.dataset.error = String(error) + '\\n' + String(error && error.stack); ` +
  failed));
const pagePath = join(work, 'probe.html');
execFileSync('/usr/bin/python3', [join(root, 'web/build/assemble.py'), '--page', pageDir,
  '--module', resolve(options.module), '--fonts', '/usr/share/fonts/truetype/liberation2',
  '--output', pagePath, '--max-bytes', String(4 << 20)], { stdio: 'ignore' });
const url = pathToFileURL(pagePath).href;

const loops = [];
for (let i = 0; i < Number(options.busy); ++i) {
  loops.push(spawn('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' }));
}
const stopLoops = () => loops.forEach((loop) => loop.kill());
process.once('exit', stopLoops);

const jscOptions = Object.entries(process.env).filter(([name]) => name.startsWith('JSC_'))
  .map(([name, value]) => `${name}=${value}`);
let browser = await launchEngine('webkit');
console.log(`${browser.version}, ${loads} loads${options.fresh ? ', each in a new browser' : ''}, ` +
  `${loops.length} busy loops, ` +
  `${jscOptions.join(' ') || 'no JSC_ options'}, module ${options.module}`);
const errors = new Map(); // error text -> loads
const frames = new Map(); // first frame's hash -> loads
let failures = 0;
let hung = 0;
const started = Date.now();
try {
  for (let load = 1; load <= loads; ++load) {
    if (options.fresh && load > 1) {
      await browser.close();
      browser = await launchEngine('webkit');
    }
    const page = await browser.open({ url });
    const state = await page.evaluate(async (limit) => {
      const root = document.documentElement;
      const end = performance.now() + limit;
      while (root.dataset.ready === undefined && performance.now() < end) {
        await new Promise((done) => setTimeout(done, 10));
      }
      return { ready: root.dataset.ready ?? 'hung', error: root.dataset.error ?? '',
        frame: root.dataset.frame ?? '' };
    }, wait);
    if (state.frame) frames.set(state.frame, (frames.get(state.frame) ?? 0) + 1);
    if (state.ready !== 'true') {
      if (state.ready === 'hung') ++hung;
      else ++failures;
      const key = state.error || state.ready;
      errors.set(key, [...(errors.get(key) ?? []), load]);
      console.log(`load ${load}: ${state.ready}: ${state.error.split('\n')[0]}`);
    }
    await page.close();
  }
} finally {
  await browser.close();
  stopLoops();
  rmSync(work, { recursive: true, force: true });
}
console.log(`loads ${loads} failed ${failures} hung ${hung} ` +
  `(${((Date.now() - started) / 1000).toFixed(0)} s); first frames by hash: ` +
  `${JSON.stringify(Object.fromEntries(frames))}`);
for (const [error, at] of errors) console.log(`\nloads ${at.join(' ')}:\n${error}`);

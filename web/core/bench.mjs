// Steps per second of the web core's run, the vk_run loop alone (slices of 500 steps at speed 25,
// a composition at the end of each, as the page runs it), under node and in headless Chromium on
// the assembled page, beside the desktop run loop's figure when its benchmark is built:
//   node web/core/bench.mjs            (scripts/web --bench builds first)
// Env: VELKARA_CORE (default build/web/web/velkara_core.js), VELKARA_WEB_PAGE (default
// build/web/velkara.html), VELKARA_BENCH_WINDOW (the desktop's bench_window; default
// build/release/bench/bench_window), VELKARA_BENCH_SECONDS (rounds of a second per measurement,
// default 5).
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const corePath = process.env.VELKARA_CORE || path.join(root, "build/web/web/velkara_core.js");
const pagePath = process.env.VELKARA_WEB_PAGE || path.join(root, "build/web/velkara.html");
const windowBench =
    process.env.VELKARA_BENCH_WINDOW || path.join(root, "build/release/bench/bench_window");
const seconds = Number(process.env.VELKARA_BENCH_SECONDS || 5);

// The measured loop, run where the module lives (node, or the page): a run started, a warm-up
// second, then `seconds` rounds of a second each of slices of 500 steps; the median round's rate,
// so that a machine whose speed drifts (other work on it) gives a fair figure.
function measureRun(m, seconds) {
    m._vk_init();
    const names = JSON.parse(m.UTF8ToString(m._vk_description_json())).components.map((c) => c.name);
    m._vk_set_speed(25);
    m._vk_press(names.indexOf("Button1")); // "Start"
    const warmUpEnd = performance.now() + 1000;
    while (performance.now() < warmUpEnd)
        m._vk_run(500);
    const rates = [];
    for (let round = 0; round < seconds; ++round) {
        const start = performance.now();
        const steps0 = m._vk_step_count();
        let now = start;
        while (now - start < 1000) {
            m._vk_run(500);
            now = performance.now();
        }
        rates.push((m._vk_step_count() - steps0) / ((now - start) / 1000));
    }
    m._vk_press(names.indexOf("Button5")); // "Reset"
    rates.sort((a, b) => a - b);
    return rates[Math.floor(rates.length / 2)];
}

async function nodeRate() {
    const require = createRequire(import.meta.url);
    const create = require(corePath);
    const m = await create({ wasmBinary: readFileSync(corePath.replace(/\.js$/, ".wasm")) });
    return measureRun(m, seconds);
}

async function chromiumRate() {
    const { launchEngine } = await import(pathToFileURL(path.join(root, "web/tests/engine.mjs")).href);
    const browser = await launchEngine("chromium");
    try {
        // The page's policy forbids compiling script from text; the measured loop is handed over as
        // text, so this page lets it (the module itself runs as on the page).
        const page = await browser.open({ url: pathToFileURL(pagePath).href, bypassCSP: true });
        // A module instance of its own, from the factory and wasm the page carries, so that the
        // page's own run loop takes no part in the figure.
        return await page.evaluate(
            async (source, seconds) => {
                const measure = new Function(`return ${source}`)();
                const m = await createVelkaraCore({ wasmBinary: velkaraWasmBinary });
                return measure(m, seconds);
            },
            measureRun.toString(), seconds);
    } finally {
        await browser.close();
    }
}

function desktopRate() {
    if (!existsSync(windowBench))
        return null;
    const args = ["-a", "-s", "-screen 0 1920x1080x24", windowBench, "5", "--no-pause"];
    const out = execFileSync("xvfb-run", args, { encoding: "utf8" });
    const match = out.match(/^RunLoop at speed 25:\s+(\d+)/m);
    return match ? Number(match[1]) : null;
}

const desktop = desktopRate();
const node = await nodeRate();
const browser = await chromiumRate();
const show = (name, rate) => console.log(`${name.padEnd(34)}${Math.round(rate).toString().padStart(10)} steps/s`);
if (desktop)
    show("desktop RunLoop (speed 25):", desktop);
show("web core under node (vk_run):", node);
show("web core in Chromium (vk_run):", browser);
if (desktop)
    console.log(`Chromium / desktop:               ${(browser / desktop).toFixed(3)}`);

// Loads the WebAssembly core under node as the page does: the factory with the wasm handed over as
// wasmBinary (no fetch). VELKARA_CORE is the built velkara_core.js, its .wasm beside it.
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const corePath = process.env.VELKARA_CORE;
if (!corePath)
    throw new Error("VELKARA_CORE: path of the built velkara_core.js");

async function loadCore() {
    const create = require(path.resolve(corePath));
    const wasmBinary = fs.readFileSync(corePath.replace(/\.js$/, ".wasm"));
    const m = await create({ wasmBinary });
    m._vk_init();
    const text = (pointer) => m.UTF8ToString(pointer);
    const description = JSON.parse(text(m._vk_description_json()));
    const index = (name) => description.components.findIndex((c) => c.name === name);
    const set = (name, checked) => m._vk_set_checked(index(name), checked ? 1 : 0);
    return {
        m,
        text,
        description,
        // Input as the page forwards it: a button pressed, an option or check box set, the speed.
        press: (name) => m._vk_press(index(name)),
        set,
        setSpeed: (position) => m._vk_set_speed(position),
        // The view options: "gekippt" or "nicht gekippt", "ja" or "nein", the two moon check boxes.
        setView(tilted, curves, pre, post) {
            set(tilted ? "RadioButton4" : "RadioButton3", 1);
            set(curves ? "RadioButton1" : "RadioButton2", 1);
            set("CheckBox1", pre);
            set("CheckBox2", post);
        },
        running: () => (m._vk_run_flags() & 1) === 1,
        readouts: () => [0, 1, 2, 3].map((i) => text(m._vk_readout(i))),
        frame: () => m.HEAPU8.slice(m._vk_frame_rgba(), m._vk_frame_rgba() + 640 * 640 * 4),
        // The digest tool's output for a run of `steps` steps, run in slices of `slice` steps.
        digest(steps, speed, tilted, slice = 100000) {
            m._vk_digest_begin(speed, tilted);
            let out = "";
            for (let done = 0; done < steps;) {
                done += m._vk_digest_run(Math.min(slice, steps - done));
                out += text(m._vk_digest_take());
            }
            return out + text(m._vk_digest_finish());
        },
    };
}

// The committed digest of a run, and its lines up to step `steps` (R and F lines only).
function committedLines(results, speed, tilted, steps) {
    const file = path.join(results, `steps1000000-speed${speed}-tilted${tilted}.txt`);
    return fs.readFileSync(file, "utf8").split("\n").filter((line) => {
        const [kind, step] = line.split(" ");
        return (kind === "R" || kind === "F") && Number(step) <= steps;
    });
}

module.exports = { loadCore, committedLines };

// The digest of a whole run by the WebAssembly core equals the committed result byte for byte:
// readouts, frames and the final state of VELKARA_DIGEST_RUN ("<steps> <speed> <tilted>") against
// VELKARA_DIGEST_RESULT. Prints the run's time and speed.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const test = require("node:test");
const { loadCore } = require("./loadCore.cjs");

const [steps, speed, tilted] = (process.env.VELKARA_DIGEST_RUN || "").split(" ").map(Number);
const resultFile = process.env.VELKARA_DIGEST_RESULT;

test(`digest of ${steps} steps at speed ${speed}, tilted ${tilted}`, async () => {
    assert.ok(steps > 0 && resultFile, "VELKARA_DIGEST_RUN and VELKARA_DIGEST_RESULT");
    const core = await loadCore();
    const start = performance.now();
    const digest = core.digest(steps, speed, tilted);
    const seconds = (performance.now() - start) / 1000;
    console.log(`${steps} steps in ${seconds.toFixed(1)} s: ${Math.round(steps / seconds)} steps/s`);
    const expected = fs.readFileSync(resultFile, "utf8");
    if (digest !== expected) {
        // The first differing lines say more than a byte offset.
        const got = digest.split("\n");
        const want = expected.split("\n");
        const first = want.findIndex((line, i) => got[i] !== line);
        assert.deepEqual(got.slice(first, first + 3), want.slice(first, first + 3),
                         `first difference at line ${first + 1}`);
    }
    assert.equal(digest, expected);
});

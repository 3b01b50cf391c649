// The C interface of the WebAssembly core under node: the run as the page drives it ("Start",
// vk_run in slices, the view options, "Reset") against the committed digests, and the description
// the page builds the window from.
"use strict";
const assert = require("node:assert/strict");
const test = require("node:test");
const { loadCore, committedLines } = require("./loadCore.cjs");

const results = process.env.VELKARA_RESULTS;
const corePromise = loadCore();

// The page's run: Start, then slices of `slice` steps at `speed` until `steps` are done, collecting
// the digest tool's lines (readouts when they change, the frame digest at each composition).
function pageRun(core, steps, speed, slice) {
    const { m, text } = core;
    core.setSpeed(speed);
    core.press("Button1");
    const lines = [];
    let last = "";
    let done = 0;
    while (done < steps) {
        const before = m._vk_step_count();
        const n = m._vk_run(Math.min(slice, steps - done));
        assert.ok(n > 0, "a running run advances");
        done += n;
        assert.equal(m._vk_step_count(), before + n);
        // A slice ends early only right after a composition.
        if (n < Math.min(slice, steps - done + n))
            assert.equal(done % 500, 0, `slice of ${n} steps ended at step ${done}`);
        const [day, month, year, hour] = core.readouts();
        const readout = `${day}.${month}.${year}${hour}`;
        if (readout !== last && done % 500 !== 0) {
            // Readouts are those at the start of the last step done.
            lines.push(`R ${done} ${readout}`);
            last = readout;
        }
        if (done % 500 === 0) {
            if (readout !== last) {
                lines.push(`R ${done} ${readout}`);
                last = readout;
            }
            lines.push(text(m._vk_frame_digest()));
        }
    }
    return lines;
}

test("the page's run in slices of one step equals the committed digest", async (t) => {
    const core = await corePromise;
    const cases = [
        // tilted, speed, steps
        { tilted: 0, speed: 25, steps: 6000 },
        { tilted: 1, speed: 100, steps: 20000 }, // past midnight and two hours
    ];
    for (const { tilted, speed, steps } of cases)
        await t.test(`tilted ${tilted}, speed ${speed}`, () => {
            core.setView(tilted, 1, 1, 1);
            // One step per slice: each readout change is seen at the step it happens.
            const got = pageRun(core, steps, speed, 1);
            assert.deepEqual(got, committedLines(results, speed, tilted, steps));
        });
    core.setView(0, 1, 1, 1);
});

test("slices of any size give the same run, ending early only at a composition", async () => {
    const core = await corePromise;
    const { m, text } = core;
    core.setView(0, 1, 1, 1);
    core.setSpeed(25);
    const digestsBy = (slice) => {
        core.press("Button1");
        const frames = [];
        while (m._vk_step_count() < 5000) {
            const n = m._vk_run(slice);
            const count = m._vk_step_count();
            if (n < slice)
                assert.equal(count % 500, 0, `slice of ${slice} ended after ${n} at ${count}`);
            if (count % 500 === 0)
                frames.push(text(m._vk_frame_digest()));
        }
        return { frames, state: text(m._vk_state_line()), readouts: core.readouts() };
    };
    const reference = digestsBy(1);
    assert.equal(reference.frames.length, 10);
    for (const slice of [7, 499, 500, 501, 100000])
        assert.deepEqual(digestsBy(slice), reference, `slices of ${slice}`);
});

test("Reset stops the run and shows both moons at the impact point over the options' background",
     async () => {
    const core = await loadCore();
    const { m, readouts, frame } = core;
    core.setView(0, 1, 0, 0); // neither moon ticked: Reset draws both all the same
    core.setSpeed(100);
    core.press("Button1");
    while (m._vk_step_count() < 20000)
        m._vk_run(20000);
    assert.notDeepEqual(readouts(), ["26", "9", "2022", " Stunden:  23"]);
    const serial = m._vk_frame_serial();
    const readoutsSerial = m._vk_readouts_serial();
    core.press("Button5");
    assert.equal(core.running(), false);
    assert.equal(m._vk_run(1000), 0, "no steps without a run");
    assert.deepEqual(readouts(), ["26", "9", "2022", " Stunden:  23"]);
    assert.ok(m._vk_readouts_serial() > readoutsSerial);
    assert.ok(m._vk_frame_serial() > serial);
    // Both markers start where the first composition of a run finds them ("F 500 ... 570,318"),
    // less 500 steps: on the +x axis, right of the primary. The red ring is drawn last.
    const pixels = frame();
    const at = (x, y) => Array.from(pixels.slice((y * 640 + x) * 4, (y * 640 + x) * 4 + 4));
    const centre = { x: 570, y: 320 };
    assert.deepEqual(at(centre.x, centre.y + 14), [255, 0, 0, 255]);
    assert.deepEqual(at(centre.x, centre.y - 14), [255, 0, 0, 255]);
    core.setView(0, 1, 1, 1);
});

test("the moon check boxes decide which markers a composition draws", async () => {
    const core = await loadCore();
    const { m, text, frame } = core;
    const composeAfter500 = (pre, post) => {
        core.setView(0, 1, pre, post);
        core.press("Button1");
        m._vk_run(500);
        return { pixels: frame(), line: text(m._vk_frame_digest()) };
    };
    // The committed digest draws both; the background alone is what Start presents.
    core.setView(0, 1, 1, 1);
    core.press("Button1");
    const background = frame();
    const both = composeAfter500(1, 1);
    assert.equal(both.line, committedLines(results, 25, 0, 500).at(-1));
    const none = composeAfter500(0, 0);
    assert.deepEqual(none.pixels, background);
    const preOnly = composeAfter500(1, 0);
    const postOnly = composeAfter500(0, 1);
    // At step 500 both moons sit at 570,318: the ring's lowest outer pixel shows the last drawn.
    const at = (pixels, x, y) => Array.from(pixels.slice((y * 640 + x) * 4, (y * 640 + x) * 4 + 4));
    assert.deepEqual(at(preOnly.pixels, 570, 332), [0, 0, 255, 255]);
    assert.deepEqual(at(postOnly.pixels, 570, 332), [255, 0, 0, 255]);
    assert.deepEqual(at(both.pixels, 570, 332), [255, 0, 0, 255]);
    assert.deepEqual(at(none.pixels, 570, 332), at(background, 570, 332));
});

test("the view options select the desktop's backgrounds and tilt", async () => {
    const core = await loadCore();
    const { m, text, frame } = core;
    // The background the options select, as Start presents it.
    const picture = (curves, tilted) => {
        core.setView(tilted, curves, 1, 1);
        core.press("Button1");
        return frame();
    };
    const faceOn = picture(1, 0);
    const discOnlyFlat = picture(0, 0);
    const tiltedCurves = picture(1, 1);
    const discOnlyTilted = picture(0, 1);
    assert.deepEqual(discOnlyFlat, discOnlyTilted, "without curves the tilt shows nothing");
    assert.notDeepEqual(faceOn, discOnlyFlat);
    assert.notDeepEqual(faceOn, tiltedCurves);
    // The tilt reaches the run: the tilted run's first composition is the committed one.
    core.setView(1, 1, 1, 1);
    core.setSpeed(100);
    core.press("Button1");
    m._vk_run(500);
    assert.equal(text(m._vk_frame_digest()), committedLines(results, 100, 1, 500).at(-1));
    // A check box leaves the background alone: no present; an option button selects it.
    const serial = m._vk_frame_serial();
    core.setView(1, 1, 0, 1);
    assert.equal(m._vk_frame_serial(), serial);
    core.setView(0, 1, 0, 1);
    assert.equal(m._vk_frame_serial(), serial + 1);
    // The last composition's digest outlives the background presented over it.
    assert.equal(text(m._vk_frame_digest()), committedLines(results, 100, 1, 500).at(-1));
});

test("Start during a run begins afresh; a second vk_init changes nothing", async () => {
    const core = await loadCore();
    const { m, text, readouts } = core;
    core.setView(0, 1, 1, 1);
    core.setSpeed(25);
    core.press("Button1");
    m._vk_run(300);
    m._vk_init();
    assert.equal(m._vk_step_count(), 300);
    assert.equal(core.running(), true);
    core.setSpeed(100);
    for (let i = 0; i < 40; ++i)
        m._vk_run(500);
    core.press("Button1");
    assert.equal(m._vk_step_count(), 0);
    assert.deepEqual(readouts().slice(0, 3), ["26", "9", "2022"]);
    core.setSpeed(25);
    m._vk_run(500);
    assert.equal(text(m._vk_frame_digest()), committedLines(results, 25, 0, 500).at(-1));
    // The speed bar's range: positions outside 1..100 act as its ends.
    const stateAt = (speed) => {
        core.setSpeed(speed);
        core.press("Button1");
        m._vk_run(100);
        return text(m._vk_state_line());
    };
    assert.equal(stateAt(0), stateAt(1));
    assert.equal(stateAt(1000), stateAt(100));
    assert.notEqual(stateAt(1), stateAt(100));
});

test("the description holds the desktop window's components, fonts and order", async () => {
    const { m, description } = await loadCore();
    const components = description.components;
    assert.equal(components.length, 36);
    assert.equal(new Set(components.map((c) => c.name)).size, 36);
    const byName = Object.fromEntries(components.map((c) => [c.name, c]));
    for (const c of components)
        assert.ok(c.parent === "Form1" || byName[c.parent], `${c.name}'s parent ${c.parent}`);
    const expected = [
        // name, kind, parent, x, y, w, h, text, font, shown, checked
        ["Button1", "Button", "Panel2", 38, 24, 75, 25, "Start", "Emphasis", true, false],
        ["Button4", "Button", "Panel2", 134, 24, 75, 25, "Weiter", "Window", false, false],
        ["Label4", "Label", "Panel2", 33, 532, 192, 16, "Simulationsgeschwindigkeit", "Heading", true, false],
        ["RadioButton4", "RadioButton", "Panel4", 32, 56, 113, 17, "gekippt", "Option", true, false],
        ["CheckBox1", "CheckBox", "Panel5", 16, 32, 137, 17, "vor dem 26.9.2022", "Option", true, true],
        ["Edit1", "Edit", "Panel2", 32, 480, 73, 19, " Stunden: 23", "Window", true, false],
        ["Image5", "PictureBox", "Panel6", 0, 32, 986, 536, "", "None", true, false],
    ];
    const layoutOf = ({ name, kind, parent, x, y, w, h, text, font, shown, checked, sizedToText }) =>
        ({ name, kind, parent, x, y, w, h, text, font, shown, checked, sizedToText });
    for (const [name, kind, parent, x, y, w, h, text, font, shown, checked] of expected)
        assert.deepEqual(layoutOf(byName[name]), { name, kind, parent, x, y, w, h, text, font, shown,
                                                   checked, sizedToText: kind === "Label" });
    // What the page builds the controls' names, groups and links from.
    assert.equal(byName.Button3.accessibleName, "Pause");
    assert.equal(byName.Label1.labels, "Edit2");
    assert.deepEqual(["RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4"].map(
        (name) => byName[name].group), ["Bahnkurve", "Bahnkurve", "Bahnebene", "Bahnebene"]);
    assert.deepEqual(components.filter((c) => c.readOnly).map((c) => c.name),
                     ["Edit2", "Edit3", "Edit4"]);
    assert.equal(description.title, "Velkara-Asteroid");
    assert.equal(description.face, "Liberation Sans");
    for (const c of components) {
        assert.ok(c.font === "None" || description.fonts[c.font], `${c.name}'s font ${c.font}`);
        assert.ok(c.ground === "" || description.colours[c.ground], `${c.name}'s ground`);
    }
    assert.deepEqual(description.speed,
      { min: 1, max: 100, start: 25, step: 1, thumb: 17, arrow: 16 });
    for (const name of [...description.tabOrder, ...description.readouts])
        assert.ok(byName[name], `tab stop or readout ${name}`);
    // The info page is decoded (986 x 530, as the desktop's decoder gives it) and fits its box.
    const [width, height] = [m._vk_info_page_width(), m._vk_info_page_height()];
    assert.deepEqual([width, height], [986, 530]);
    assert.ok(width <= byName.Image5.w && height <= byName.Image5.h);
    const page = m.HEAPU8.subarray(m._vk_info_page_rgba(), m._vk_info_page_rgba() + width * height * 4);
    assert.ok(page.every((value, i) => i % 4 !== 3 || value === 255), "opaque");
    assert.ok(new Set(page.filter((_, i) => i % 4 === 0)).size > 16, "a picture, not a fill");
});

// The model's records of the random runs, replayed inside the module, are the native build's:
// tests/results/random-runs.txt holds the FNV-1a 64 of each seed's record (velkara_run_digest
// --random-digests 1 20 30).
test("the random runs' records are the native model's", async () => {
    const { m, text } = await loadCore();
    const committed = require("node:fs").readFileSync(`${results}/random-runs.txt`, "utf8");
    for (const line of committed.trim().split("\n")) {
        const [seed, digest] = line.split(" ");
        let hash = 0xcbf29ce484222325n;
        for (const byte of Buffer.from(text(m._vk_random_record(Number(seed), 30)), "utf8"))
            hash = ((hash ^ BigInt(byte)) * 0x100000001b3n) & 0xffffffffffffffffn;
        assert.equal(hash.toString(16).padStart(16, "0"), digest, `seed ${seed}`);
    }
});

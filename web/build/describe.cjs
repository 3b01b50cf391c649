// Prints the window's description as the module gives it (vk_description_json), for the build's
// steps that need its texts and colours: node describe.cjs <velkara_core.js> <output.json>, the
// module's .wasm beside it.
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const corePath = path.resolve(process.argv[2]);
const create = require(corePath);
create({ wasmBinary: fs.readFileSync(corePath.replace(/\.js$/, ".wasm")) }).then((m) => {
    m._vk_init();
    fs.writeFileSync(process.argv[3], m.UTF8ToString(m._vk_description_json()));
});

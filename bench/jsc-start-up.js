// The web core's start-up (vk_init) in JavaScriptCore's own shell, without a browser: Debian's
// `jsc` (package libjavascriptcoregtk-4.0-bin, the same WebKitGTK release as MiniBrowser's).
// Not a test (scripts/test does not run it): a tool for docs/webkit-wasm-start-up-fault.md.
//
//   jsc [--JSC-option=value ...] bench/jsc-start-up.js -- build/web/web/velkara_core.js [runs] [sync]
//
// Each run compiles the module anew (asynchronously, as the page's loader does, or with `sync`
// synchronously), instantiates it with the few imports the start-up calls, runs the constructors
// and vk_init, and hashes the first frame (640 x 640 RGBA, FNV-1a). Prints the runs, the failures
// with the first one's stack, and how many runs gave each frame hash: every run must give the same.
// The imports and exports carry the minified names of emscripten's loader, read from its text.
const [gluePath, runsText, mode] = arguments;
const glue = readFile(gluePath);
const wasmBytes = readFile(gluePath.replace(/\.js$/, '.wasm'), 'binary');
const asmName = (pattern) => {
  const match = glue.match(pattern);
  if (!match) throw new Error(`not in the loader: ${pattern}`);
  return match[1];
};
const exportOf = (name) => asmName(new RegExp(`Module\\["${name}"\\]=Module\\["asm"\\]\\["([^"]+)"\\]`));
const tableName = asmName(/wasmTable=Module\["asm"\]\["([^"]+)"\]/);
const memoryName = asmName(/wasmMemory=Module\["asm"\]\["([^"]+)"\]/);

let instance = null;
let memory = null;
let tempRet0 = 0;
const call = (name, ...args) => instance.exports[exportOf(name)](...args);
// setjmp/longjmp as emscripten's loader does them: a longjmp throws, the invoke_ caller catches.
const invoke = (index, ...args) => {
  const sp = call('stackSave');
  try {
    return instance.exports[tableName].get(index)(...args);
  } catch (e) {
    call('stackRestore', sp);
    if (e !== e + 0) throw e;
    call('_setThrew', 1, 0);
  }
};
const fail = (what) => () => { throw new Error(`${what} called`); };
const implementations = {
  ___cxa_allocate_exception: fail('__cxa_allocate_exception'),
  ___cxa_throw: fail('__cxa_throw'),
  __emscripten_throw_longjmp: () => { throw Infinity; },
  _abort: fail('abort'),
  _emscripten_memcpy_big: (to, from, size) => {
    new Uint8Array(memory.buffer).copyWithin(to, from, from + size);
  },
  _emscripten_resize_heap: (size) => {
    const old = memory.buffer.byteLength;
    memory.grow((Math.max(size >>> 0, 2 * old) - old + 65535) >>> 16);
    return 1;
  },
  _environ_get: () => 0,
  _environ_sizes_get: (count, bytes) => {
    const words = new Uint32Array(memory.buffer);
    words[count >> 2] = 0;
    words[bytes >> 2] = 0;
    return 0;
  },
  _exit: fail('exit'),
  _fd_close: () => 0,
  _fd_seek: () => 0,
  _fd_write: fail('fd_write'),
  _getTempRet0: () => tempRet0,
  _setTempRet0: (value) => { tempRet0 = value; },
  invoke_ii: invoke, invoke_iii: invoke, invoke_iiii: invoke, invoke_iiiii: invoke, invoke_v: invoke,
  invoke_viii: invoke,
};
const imports = {};
for (const [, key, name] of asmName(/var asmLibraryArg=\{([^}]*)\}/).matchAll(/"([^"]+)":([\w$]+)/g)) {
  if (!implementations[name]) throw new Error(`no import ${name}`);
  imports[key] = implementations[name];
}

const runs = Number(runsText || 1);
let failures = 0;
let first = '';
const frames = {}; // first frame's hash -> runs
(async () => {
  for (let run = 0; run < runs; ++run) {
    instance = mode === 'sync'
      ? new WebAssembly.Instance(new WebAssembly.Module(wasmBytes), { a: imports })
      : (await WebAssembly.instantiate(wasmBytes, { a: imports })).instance;
    memory = instance.exports[memoryName];
    try {
      call('___wasm_call_ctors');
      call('_vk_init');
      const pixels = new Uint8Array(memory.buffer, call('_vk_frame_rgba'), 640 * 640 * 4);
      let hash = 0x811c9dc5;
      for (let i = 0; i < pixels.length; ++i) hash = Math.imul(hash ^ pixels[i], 16777619) >>> 0;
      frames[hash] = (frames[hash] || 0) + 1;
    } catch (e) {
      ++failures;
      if (!first) first = `run ${run}: ${e}\n${e.stack}`;
    }
  }
  print(`runs ${runs} failures ${failures} first frames by hash ${JSON.stringify(frames)}`);
  if (first) print(first);
})().catch((e) => print(`jsc-start-up.js: ${e}\n${e.stack}`));

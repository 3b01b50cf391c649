// The window of the web edition. The module (the desktop program's model and core compiled to
// WebAssembly) holds the window's description and its run: what every command does, which controls
// it shows, the steps, readouts and frames. This script builds the DOM from the description,
// forwards every input to the module, applies the control states it reports, paints the frames it
// composes, and advances the run in slices between the browser's own tasks, so that input is
// handled between them, as the desktop handles events between steps.
'use strict';

(function () {
  // A slice ends once it has run this long [ms]: well below the 50 ms at which a task counts as
  // long, and short enough that a click lands within one animation frame (16.7 ms at 60 Hz).
  const SliceMs = 8;
  // One call of vk_run should take at most this long [ms]; the step count per call adapts to it.
  const CallMs = 2;
  // The most steps one call of vk_run is given; the module returns earlier after a composition.
  const MaxStepsPerCall = 1000;

  let M = null; // the module
  let desc = null; // vk_description_json
  const el = {}; // the components' controls by name
  const nodes = new Map(); // the components' outer elements by name
  const indexOf = {}; // the components' indices in the description by name

  // The slices' scheduling; the run itself is the module's.
  let held = 0; // > 0 while a test hook owns the module (no slices)
  let sliceQueued = false;
  let stepsPerCall = 100;
  let msPerStep = 0;
  let lastFrameSerial = -1;
  let lastReadoutsSerial = -1;
  let lastControlsSerial = -1;
  let readoutTexts = [];
  let frameImage = null;
  let frameContext = null;
  let longestSliceMs = 0;
  let slicesScheduled = 0; // slices posted since the page started: none while the run is held
  let sliceRecord = null; // for a test: each slice's deadline and calls of vk_run, while asked for

  // --- The module ---

  function text(pointer) {
    return pointer ? M.UTF8ToString(pointer) : '';
  }

  // A fresh view of the frame: the memory may have grown since the last one.
  function frameData() {
    const pointer = M._vk_frame_rgba();
    const buffer = M.HEAPU8.buffer;
    if (!frameImage || frameImage.data.buffer !== buffer || frameImage.data.byteOffset !== pointer) {
      const size = desc.viewSize;
      frameImage = new ImageData(new Uint8ClampedArray(buffer, pointer, size * size * 4), size, size);
    }
    return frameImage;
  }

  // Puts the last composed (or selected) frame on the view.
  function present() {
    lastFrameSerial = M._vk_frame_serial();
    frameContext.putImageData(frameData(), 0, 0);
  }

  function presentIfNew() {
    if (M._vk_frame_serial() !== lastFrameSerial) present();
  }

  // Writes each readout whose field shows another text: those the run changed, and the hour field
  // if something was typed into it. `always`: compare even when the module's texts did not change.
  function writeReadouts(always) {
    const serial = M._vk_readouts_serial();
    if (serial !== lastReadoutsSerial) {
      lastReadoutsSerial = serial;
      readoutTexts = desc.readouts.map((_, i) => text(M._vk_readout(i)));
    } else if (!always) {
      return;
    }
    desc.readouts.forEach((name, i) => {
      if (el[name].value !== readoutTexts[i]) el[name].value = readoutTexts[i];
    });
  }

  // The keyboard focus was on a control that is hidden now: the control the module names takes it
  // (the one shown in its place, else the nearest tab stop before it that is shown). Otherwise the
  // focus would fall out of the window, and the next Space would act on nothing.
  function keepFocus(lost) {
    if (!(lost in indexOf)) return;
    const to = M._vk_focus_after_hiding(indexOf[lost]);
    if (to >= 0) el[desc.components[to].name].focus();
  }

  // Applies the states the module reports for the controls: shown, enabled, checked; and the view's
  // description, which follows the options.
  function applyControls() {
    const serial = M._vk_controls_serial();
    if (serial === lastControlsSerial) return;
    lastControlsSerial = serial;
    const focused = document.activeElement;
    let lost = null;
    desc.components.forEach((c, i) => {
      const state = M._vk_control_state(i);
      const node = nodes.get(c.name);
      const shown = (state & 1) !== 0;
      if (node.hidden === shown) {
        node.hidden = !shown;
        if (!shown && focused && node.contains(focused)) lost = focused.id;
      }
      const control = el[c.name];
      if ('disabled' in control && control.disabled !== ((state & 2) === 0)) {
        control.disabled = (state & 2) === 0;
      }
      if (control.type === 'radio' || control.type === 'checkbox') {
        control.checked = (state & 4) !== 0;
      }
    });
    if (lost) keepFocus(lost);
    const description = document.getElementById('describe-PaintBox1');
    const now = text(M._vk_view_description());
    if (description.textContent !== now) description.textContent = now;
    if (M._vk_ended() === 1 && !document.body.classList.contains('ended')) end();
  }

  // Shows what a command or a slice changed.
  function sync() {
    applyControls();
    writeReadouts(true);
    presentIfNew();
    schedule();
  }

  // --- The run's slices ---

  // One slice: steps until SliceMs have passed (each call stops at a composition). Commands run
  // between slices. What the slices composed and counted is shown once per display frame.
  function slice() {
    sliceQueued = false;
    if (!canRun()) return;
    const begin = performance.now();
    const deadline = begin + SliceMs;
    const record = sliceRecord ? { deadline, calls: [] } : null;
    for (;;) {
      const callBegin = performance.now();
      const given = stepsPerCall;
      const done = takeSteps(given);
      const now = performance.now();
      record?.calls.push({ given, done, began: callBegin, ended: now, msPerStep });
      if (done === 0) break;
      adaptCall(done, now - callBegin);
      if (now >= deadline) break;
    }
    if (record) sliceRecord.push(record);
    longestSliceMs = Math.max(longestSliceMs, performance.now() - begin);
    schedule();
  }

  // Up to `maxSteps` steps of the run (fewer at a composition), shown at the next display frame.
  function takeSteps(maxSteps) {
    const done = M._vk_run(maxSteps);
    if (done > 0) showNextFrame();
    return done;
  }

  // The browser shows the canvas and the fields as they stand at its next display frame: of the
  // compositions made before it only the last can ever be seen, so the last alone is copied to the
  // canvas, and the readouts written, just before that frame. Presenting at the end of every slice
  // instead would make some engines (WebKit) render the page after each slice, and most of the
  // run's time would go to rendering.
  let showQueued = false;
  function showNextFrame() {
    if (showQueued) return;
    showQueued = true;
    requestAnimationFrame(show);
  }

  function show() {
    showQueued = false;
    presentIfNew();
    writeReadouts(true);
  }

  // Keeps one call of vk_run near CallMs, from the time per step seen so far.
  function adaptCall(steps, ms) {
    const perStep = ms / steps;
    msPerStep = msPerStep === 0 ? perStep : 0.8 * msPerStep + 0.2 * perStep;
    const fit = msPerStep > 0 ? Math.floor(CallMs / msPerStep) : MaxStepsPerCall;
    stepsPerCall = Math.max(1, Math.min(MaxStepsPerCall, fit));
  }

  function canRun() {
    return held === 0 && M._vk_stepping() === 1;
  }

  // The next slice as a task of its own: a message, which the browser neither delays (as it does
  // nested timers) nor ties to the display's frame rate (as animation frames are), with input and
  // rendering handled between two.
  const channel = new MessageChannel();
  channel.port1.onmessage = slice;

  function schedule() {
    if (sliceQueued || !canRun()) return;
    sliceQueued = true;
    ++slicesScheduled;
    channel.port2.postMessage(0);
  }

  // --- Input ---

  // The hour field's text handed to the module as UTF-8.
  function typeHour(value) {
    const bytes = new TextEncoder().encode(value);
    const pointer = M._malloc(bytes.length + 1);
    M.HEAPU8.set(bytes, pointer);
    M.HEAPU8[pointer + bytes.length] = 0;
    M._vk_type_hour(pointer);
    M._free(pointer);
  }

  function press(name) {
    M._vk_press(indexOf[name]);
    sync();
  }

  // Once the window has closed (the end command): the window ends as far as a browser lets it. A
  // page may close only a window that a script opened; otherwise the window stays, greyed, every
  // control disabled, with a notice that the tab can be closed.
  function end() {
    document.getElementById('client').inert = true;
    document.body.classList.add('ended');
    document.getElementById('ended').hidden = false;
    // A browser closes a window by script only if a script opened it or it has shown nothing but
    // this page; elsewhere it refuses, with a warning on the console.
    if (window.opener || window.history.length <= 1) window.close();
  }

  // A click on the track beside the thumb, or on an arrow button, moves the speed by one step
  // towards the click, as the desktop's bar does, instead of jumping there; the thumb itself is
  // dragged as usual. True (and the speed stepped) when `clientX` lies on the track beside the thumb
  // or on an arrow button.
  function stepTowards(clientX) {
    const bar = el.ScrollBar1;
    const thumb = desc.speed.thumb;
    const box = bar.getBoundingClientRect();
    const scale = box.width / bar.offsetWidth || 1;
    const x = (clientX - box.left) / scale;
    const min = Number(bar.min);
    const max = Number(bar.max);
    const speed = Number(bar.value);
    const arrow = desc.speed.arrow;
    const travel = bar.offsetWidth - 2 * arrow - thumb;
    const thumbLeft = arrow + ((speed - min) / (max - min)) * travel;
    if (x >= thumbLeft && x < thumbLeft + thumb) return false;
    const step = Number(bar.step);
    const next = Math.min(max, Math.max(min, speed + (x < thumbLeft ? -step : step)));
    if (next !== speed) {
      bar.value = String(next);
      bar.dispatchEvent(new Event('input', { bubbles: true }));
      bar.dispatchEvent(new Event('change', { bubbles: true }));
    }
    bar.focus();
    return true;
  }

  function onSpeedMouseDown(event) {
    if (event.button === 0 && stepTowards(event.clientX)) event.preventDefault();
  }

  // A touch that the browser has already given to scrolling cannot be cancelled (and asking is
  // reported as an error): the step is taken all the same.
  function onSpeedTouchStart(event) {
    if (event.touches.length === 1 && stepTowards(event.touches[0].clientX) && event.cancelable) {
      event.preventDefault();
    }
  }

  // Tab and Shift+Tab take the keyboard focus along the window's tab stops as the module names
  // them, alike in every engine: WebKit's own Shift+Tab stays on a button that a click has just
  // focused. Past the first and the last stop the browser's own navigation takes the focus on, out
  // of the page. (WebKit names Shift+Tab's key "Unidentified"; its code is "Tab".)
  function onTabKey(event) {
    if (event.code !== 'Tab' || event.ctrlKey || event.altKey || event.metaKey) return;
    const from = event.currentTarget.id;
    const to = M._vk_next_tab_stop(indexOf[from], event.shiftKey ? 0 : 1);
    if (to < 0) return;
    event.preventDefault();
    el[desc.components[to].name].focus();
  }

  function connect() {
    for (const c of desc.components) {
      const control = el[c.name];
      if (desc.tabOrder.includes(c.name)) control.addEventListener('keydown', onTabKey);
      if (c.kind === 'Button') {
        control.addEventListener('click', () => press(c.name));
      } else if (c.kind === 'RadioButton' || c.kind === 'CheckBox') {
        // An option's command runs when its button becomes selected; the one already selected
        // fires no change.
        control.addEventListener('change', () => {
          M._vk_set_checked(indexOf[c.name], control.checked ? 1 : 0);
          sync();
        });
      } else if (c.kind === 'Edit' && !c.readOnly) {
        // What is typed stays in the field until the run writes its hour back (the module's rule).
        control.addEventListener('input', () => {
          typeHour(control.value);
          sync();
        });
      } else if (c.kind === 'ScrollBar') {
        control.addEventListener('input', () => M._vk_set_speed(Number(control.value)));
        control.addEventListener('mousedown', onSpeedMouseDown);
        control.addEventListener('touchstart', onSpeedTouchStart, { passive: false });
      }
    }
  }

  // --- Building the window ---

  // The description's values as CSS custom properties of the document: the colours by their names
  // (bevelLight: --bevel-light), the font face, each font's size, weight and colour
  // (--font-heading-size ...), and the widths of the speed bar's thumb and arrow buttons. The style
  // sheet uses only these.
  const kebab = (name) => name.replace(/[A-Z]/g, (letter) => '-' + letter.toLowerCase());
  const fontPrefix = (key) => '--font-' + kebab(key).replace(/^-/, '');

  function setStyleValues() {
    const root = document.documentElement.style;
    for (const [name, value] of Object.entries(desc.colours)) root.setProperty('--' + kebab(name), value);
    root.setProperty('--font-face', `"${desc.face}", sans-serif`);
    for (const [key, font] of Object.entries(desc.fonts)) {
      const prefix = fontPrefix(key);
      root.setProperty(prefix + '-size', font.px + 'px');
      root.setProperty(prefix + '-weight', font.bold ? '700' : '400');
      root.setProperty(prefix + '-colour', font.colour);
    }
    root.setProperty('--speed-thumb', desc.speed.thumb + 'px');
    root.setProperty('--speed-arrow', desc.speed.arrow + 'px');
    document.title = desc.title;
    document.getElementById('caption').textContent = desc.title;
  }

  // From this many device pixels per CSS pixel on, the info page shown is the one at twice the
  // pixels, at the screen's own resolution (the desktop's TwiceThePixelsFrom).
  const TwiceThePixelsFrom = 1.5;

  // The info page's canvas, in a place of the page's size in CSS pixels. Below a ratio of 1.5 it
  // holds the page's pixels, each drawn as a block of whole device pixels (style.css); from 1.5 the
  // page at twice the pixels, one canvas pixel to one device pixel: scaled down by area in the
  // module below a ratio of 2, scaled up smoothly by the browser above it. Drawn anew when the
  // ratio changes (the window moved to another screen, the browser zoomed).
  function infoPage() {
    const page = document.createElement('canvas');
    const module = M;
    const width = M._vk_info_page_width();
    const height = M._vk_info_page_height();
    page.style.width = width + 'px';
    page.style.height = height + 'px';
    page.setAttribute('aria-hidden', 'true');
    const draw = () => {
      if (M !== module) return; // the canvas of an attempt that was discarded
      const ratio = devicePixelRatio;
      const twice = ratio >= TwiceThePixelsFrom;
      const w = twice ? Math.min(2 * width, Math.round(width * ratio)) : width;
      const h = twice ? Math.min(2 * height, Math.round(height * ratio)) : height;
      const pointer = twice ? M._vk_info_page_2x_rgba(w, h) : M._vk_info_page_rgba();
      page.width = w;
      page.height = h;
      page.style.imageRendering = ratio > 2 ? 'auto' : '';
      const pixels = new Uint8ClampedArray(M.HEAPU8.buffer, pointer, w * h * 4);
      page.getContext('2d').putImageData(new ImageData(pixels.slice(), w, h), 0, 0);
      matchMedia(`(resolution: ${ratio}dppx)`).addEventListener('change', draw, { once: true });
    };
    draw();
    return page;
  }

  // The elements of one component: its outer node (placed) and its control (named, described).
  function componentElement(c) {
    let node;
    let control = null;
    switch (c.kind) {
      case 'Panel':
        node = document.createElement('div');
        node.className = 'panel';
        node.setAttribute('role', 'group');
        break;
      case 'PictureBox':
        // The view's pictures hold the backgrounds inside the module; the drawing area lies over
        // them and is all that is seen. The info panel's shows the info page (the model's table
        // of which picture each box holds).
        node = document.createElement('div');
        node.className = 'picture';
        node.setAttribute('role', 'img');
        if (c.picture === 'InfoPage') node.appendChild(infoPage());
        break;
      case 'PaintBox':
        node = document.createElement('canvas');
        node.className = 'paintbox';
        node.width = desc.viewSize;
        node.height = desc.viewSize;
        node.setAttribute('role', 'img');
        frameContext = node.getContext('2d', { alpha: false });
        break;
      case 'Label':
        node = document.createElement(c.labels ? 'label' : 'span');
        node.className = 'label';
        node.textContent = c.text;
        if (c.labels) node.htmlFor = c.labels;
        break;
      case 'Button':
        node = document.createElement('button');
        node.type = 'button';
        node.textContent = c.text;
        break;
      case 'RadioButton':
      case 'CheckBox': {
        node = document.createElement('label');
        node.className = 'option';
        control = document.createElement('input');
        control.type = c.kind === 'RadioButton' ? 'radio' : 'checkbox';
        if (c.group) control.name = c.group;
        control.checked = c.checked;
        control.defaultChecked = c.checked;
        const caption = document.createElement('span');
        caption.textContent = c.text;
        node.append(control, caption);
        node.style.minWidth = c.w + 'px';
        node.id = c.name + '-option';
        control.id = c.name;
        break;
      }
      case 'Edit':
        node = document.createElement('input');
        node.type = 'text';
        node.className = 'edit';
        node.value = c.text;
        node.spellcheck = false;
        node.autocomplete = 'off';
        node.readOnly = c.readOnly;
        break;
      case 'ScrollBar':
        node = document.createElement('input');
        node.type = 'range';
        node.className = 'speed';
        node.min = String(desc.speed.min);
        node.max = String(desc.speed.max);
        node.step = String(desc.speed.step);
        node.value = String(desc.speed.start);
        break;
      default:
        throw new Error('unknown component kind ' + c.kind);
    }
    if (!control) {
      control = node;
      node.id = c.name;
    }
    // Fields and the speed bar are named by their labels, the option panels by their headings,
    // the rest by name.
    const labelled = desc.components.some((o) => o.labels === c.name);
    if (c.labelledBy) {
      node.setAttribute('aria-labelledby', c.labelledBy);
    } else if (c.accessibleName && !labelled && control === node) {
      node.setAttribute('aria-label', c.accessibleName);
    }
    if (c.description || c.kind === 'PaintBox') describe(control, c.name, c.description);
    if (c.font !== 'None') {
      // The style sheet's one rule for a component's font reads it through --font-size, -weight
      // and -colour.
      node.dataset.font = c.font;
      for (const part of ['size', 'weight', 'colour']) {
        node.style.setProperty(`--font-${part}`, `var(${fontPrefix(c.font)}-${part})`);
      }
    }
    if (c.ground) node.style.background = `var(--${c.ground})`;
    el[c.name] = control;
    return node;
  }

  // A description read after the name: a hidden element the control points to. The drawing
  // area's follows the options (applyControls).
  function describe(node, name, description) {
    const holder = document.createElement('div');
    holder.id = 'describe-' + name;
    holder.textContent = description;
    document.getElementById('descriptions').appendChild(holder);
    node.setAttribute('aria-describedby', holder.id);
  }

  // Where a component lies in its parent: the table's place [CSS pixel], the view's 640 x 640
  // included at every device pixel ratio (its canvas keeps the frame's 640 x 640 pixels, each
  // drawn as a block of whole device pixels; style.css).
  function place(c, node) {
    node.style.left = c.x + 'px';
    node.style.top = c.y + 'px';
    if (c.sizedToText) return;
    // Options keep their height and grow as wide as their caption needs (min-width: laid out).
    if (c.kind !== 'RadioButton' && c.kind !== 'CheckBox') node.style.width = c.w + 'px';
    node.style.height = c.h + 'px';
  }

  function build() {
    const client = document.getElementById('client');
    desc.components.forEach((c, i) => {
      indexOf[c.name] = i;
      const node = componentElement(c);
      node.classList.add('component');
      if (!c.shown) node.hidden = true;
      const parent = c.parent === 'Form1' ? client : nodes.get(c.parent);
      parent.appendChild(node);
      nodes.set(c.name, node);
      place(c, node);
    });
    fit();
    window.addEventListener('resize', fit);
  }

  // Scales the whole window down to fit a smaller viewport (never up: at scale 1 the window has its
  // own size in CSS pixels).
  function fit() {
    const view = desc.components[0];
    const width = desc.contentWidth + view.x;
    const height = desc.contentHeight + view.y;
    const client = document.getElementById('client');
    client.style.width = width + 'px';
    client.style.height = height + 'px';
    const scale = Math.min(1, window.innerWidth / width, window.innerHeight / height);
    const frame = document.getElementById('window');
    frame.style.transform = scale < 1 ? `scale(${scale})` : '';
    frame.dataset.scale = String(scale);
  }

  // --- Test hooks ---

  // The state a test compares.
  function state() {
    const flags = M._vk_run_flags();
    const shown = (name) => (M._vk_control_state(indexOf[name]) & 1) !== 0;
    return {
      running: (flags & 1) !== 0,
      paused: (flags & 2) !== 0,
      ended: M._vk_ended() === 1,
      stepCount: M._vk_step_count(),
      speed: M._vk_speed(),
      frameSerial: M._vk_frame_serial(),
      presentedSerial: lastFrameSerial,
      readouts: desc.readouts.map((name) => el[name].value),
      frameDigest: text(M._vk_frame_digest()),
      stateLine: text(M._vk_state_line()),
      infoShown: shown('Panel6'),
      pauseShown: shown('Button3'),
      continueShown: shown('Button4'),
      longestSliceMs,
      slicesScheduled,
      // The module's memory [byte]: the page alone holds the module, so a long run reads it here.
      memoryBytes: M.HEAPU8.buffer.byteLength,
    };
  }

  // Runs exactly `steps` steps of the page's run, at once, presenting each composition and writing
  // the readouts as the slices do. Without a run going it first starts one (Button1), and it leaves
  // the run held (Button3), from where Button4 continues it.
  function runExactly(steps) {
    if (M._vk_ended() === 1) throw new Error('the page has ended');
    if ((M._vk_run_flags() & 1) === 0) press('Button1');
    if ((M._vk_run_flags() & 2) !== 0) press('Button4');
    ++held;
    try {
      let left = steps;
      while (left > 0) {
        const done = M._vk_run(Math.min(left, MaxStepsPerCall));
        if (done === 0) break;
        left -= done;
      }
    } finally {
      --held;
    }
    press('Button3');
    return state();
  }

  // For a scripted run through the page's controls: `hold(true)` holds the page's own slices
  // (until hold(false)), `step(n)` takes up to n steps of the run as the slices would (fewer at a
  // composition, none while the run is not stepping) and returns how many. The replay reads what
  // the window then shows off its elements.
  function hold(on) {
    held += on ? 1 : -1;
    sync();
  }

  // The steps are taken as a slice takes them, and what they changed is shown as the next display
  // frame would show it, at once.
  function step(n) {
    const done = takeSteps(n);
    if (showQueued) show();
    return done;
  }

  // The lines `velkara_run_digest steps speed tilted` prints, from the module's own digest run, in
  // slices of at most `perSlice` steps with the browser's tasks between them. The page's run is
  // held meanwhile (the digest run shares the frame) and reset afterwards.
  async function digestLines(speedPosition, tilted, steps, perSlice = 50000) {
    if (M._vk_ended() === 1) throw new Error('the page has ended');
    ++held;
    try {
      M._vk_digest_begin(speedPosition, tilted ? 1 : 0);
      let lines = '';
      let left = steps;
      while (left > 0) {
        const done = M._vk_digest_run(Math.min(left, perSlice));
        if (done === 0) break;
        left -= done;
        lines += text(M._vk_digest_take());
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      lines += text(M._vk_digest_take());
      lines += text(M._vk_digest_finish());
      return lines;
    } finally {
      --held;
      sync();
    }
  }

  // --- Start-up ---

  // Attempts at starting the window before the page gives up and says so. An engine's optimising
  // compiler has been seen to miscompile the module now and then on a busy machine (WebKit: a
  // trap in vk_init's start-up that its code cannot reach); a fresh compilation of the same module
  // starts it.
  const StartAttempts = 3;

  // The module's bytes for one attempt. The first takes them as the page carries them; a later one
  // appends a custom section that names the attempt, which every engine ignores (it carries no
  // code) but which makes the bytes another module's, so that no engine hands back code it
  // compiled for an earlier attempt.
  function moduleBytes(binary, attempt) {
    if (attempt === 1) return binary;
    const name = new TextEncoder().encode('velkara-attempt');
    const payload = [name.length, ...name, attempt];
    const bytes = new Uint8Array(binary.length + 2 + payload.length);
    bytes.set(binary);
    // Section id 0 (custom) and its size as one LEB128 byte (the payload is short).
    bytes.set([0, payload.length, ...payload], binary.length);
    return bytes;
  }

  // How many attempts a test makes fail on purpose, and how, from the page's address:
  // ?velkara-fail-starts=N: each throws once the module is initialised, as a trap in vk_init would;
  // ?velkara-hang-starts=N: the start-up in the first worker never ends (the limit is then 2 s,
  // so that the test need not wait the full one);
  // ?velkara-differ-starts=N: the second worker's memory differs from the first's in one bit.
  function faultyStarts(name) {
    const value = new URLSearchParams(location.search).get(name);
    return value === null ? 0 : Math.max(0, Math.floor(Number(value)) || 0);
  }
  function failingStarts() {
    return faultyStarts('velkara-fail-starts');
  }

  // The module's start-up (vk_init: the three backgrounds drawn, the info page decoded) runs in
  // workers, each with a module compiled for it, and the page's own module continues from the
  // memory they leave. An engine's optimising compiler has been seen, now and then on a busy
  // machine, to miscompile that start-up (WebKit: a trap its code cannot reach, a curve drawn
  // wrong, a loop that never ends). A worker can be stopped where the page's own thread could not,
  // and two of them must leave the same memory, bit for bit, so that one wrong start-up is
  // never taken for the right one.
  const StartUpWorkers = 2;
  // The longest a start-up may take in a worker [ms]: about 0.3 s on a quiet machine, under 4 s
  // on one busy with other work.
  const StartUpLimitMs = 30000;

  // The worker's script: the module's factory (as the page carries it) and what runs it.
  function startUpSource(factory) {
    return `var _scriptDir;\nvar createVelkaraCore = ${factory};\n` +
      // FNV-1a over the memory's 32-bit words: the same image gives the same digest.
      `onmessage = async ({ data }) => {
  try {
    const M = await createVelkaraCore({ wasmBinary: data.bytes,
      printErr: (line) => postMessage({ line }) });
    if (data.fault === 'hang') for (;;);
    M._vk_init();
    const image = M.HEAPU8.slice(0, (M._vk_memory_in_use() + 3) & ~3);
    if (data.fault === 'differ') image[image.length - 1] ^= 1;
    const words = new Uint32Array(image.buffer);
    let digest = 0x811c9dc5;
    for (let i = 0; i < words.length; ++i) digest = Math.imul(digest ^ words[i], 16777619);
    postMessage({ image: image.buffer, digest: digest >>> 0 }, [image.buffer]);
  } catch (error) {
    postMessage({ error: String(error) + '\\n' + String(error && error.stack) });
  }
};`;
  }

  // The module's memory once vk_init has run, from StartUpWorkers workers that agree; a failure
  // (a trap, a worker past StartUpLimitMs, images that differ) rejects. Null where the browser
  // refuses a worker: the page's own thread then runs the start-up.
  async function startUpImage(factory, binary, attempt, report) {
    const url = URL.createObjectURL(new Blob([startUpSource(factory)],
      { type: 'text/javascript' }));
    const workers = [];
    try {
      try {
        for (let i = 0; i < StartUpWorkers; ++i) workers.push(new Worker(url));
      } catch (error) {
        report(`no worker for the start-up (${error}): it runs in the page`);
        return null;
      }
      const results = await Promise.all(workers.map((worker, i) => new Promise((resolve, reject) => {
        const hanging = attempt <= faultyStarts('velkara-hang-starts');
        const limit = hanging ? 2000 : StartUpLimitMs;
        const timer = setTimeout(() => reject(new Error(
          `the start-up in worker ${i + 1} took longer than ${limit / 1000} s`)), limit);
        worker.onmessage = ({ data }) => {
          if (data.line !== undefined) {
            report('module: ' + data.line);
            return;
          }
          clearTimeout(timer);
          if (data.error) reject(new Error(`the start-up in worker ${i + 1} failed: ${data.error}`));
          else resolve(data);
        };
        worker.onerror = (event) => {
          clearTimeout(timer);
          event.preventDefault();
          reject(new Error(`worker ${i + 1}: ${event.message}`));
        };
        // Each worker compiles bytes of its own (moduleBytes), so that no engine shares code
        // between them.
        const fault = hanging && i === 0 ? 'hang'
          : attempt <= faultyStarts('velkara-differ-starts') && i === 1 ? 'differ' : null;
        worker.postMessage({ bytes: moduleBytes(binary, (attempt - 1) * StartUpWorkers + i + 1),
          fault });
      })));
      if (results.some((r) => r.digest !== results[0].digest)) {
        throw new Error('the start-ups in the workers left different memories: ' +
          results.map((r) => r.digest.toString(16)).join(', '));
      }
      return new Uint8Array(results[0].image);
    } finally {
      workers.forEach((worker) => worker.terminate());
      URL.revokeObjectURL(url);
    }
  }

  // One attempt: a module of its own, initialised, and the window built from its description.
  async function start(attempt, failing) {
    const factory = globalThis.createVelkaraCore;
    if (typeof factory !== 'function') throw new Error('the module is missing from the page');
    // The module's error output goes to the page's record as well as to the console.
    const options = {
      printErr: (line) => {
        window.velkaraReport.problem('module: ' + line);
        console.error(line);
      },
    };
    // The one-file page carries the wasm inside (velkaraWasmBinary); served from the build's
    // folder, the loader fetches it.
    const binary = globalThis.velkaraWasmBinary;
    if (binary) options.wasmBinary = moduleBytes(binary, attempt);
    // The page's module is compiled while the workers run the start-up.
    const [image, module] = await Promise.all([
      binary ? startUpImage(factory, binary, attempt, options.printErr) : null, factory(options)]);
    M = module;
    if (image) {
      // Above the image the page's module holds what the workers' did: memory never written.
      if (image.length > M.HEAPU8.length) {
        throw new Error(`the start-up's memory has ${image.length} bytes, the page's module ` +
          `${M.HEAPU8.length}`);
      }
      M.HEAPU8.set(image);
    } else {
      M._vk_init();
    }
    if (attempt <= failing) {
      throw new WebAssembly.RuntimeError(`start-up made to fail on purpose (attempt ${attempt})`);
    }
    desc = JSON.parse(text(M._vk_description_json()));
    setStyleValues();
    build();
    connect();
    // The window's first activation: a Reset (vk_init did it in the module), readouts and frame
    // shown, the keyboard focus on the first tab stop although the info panel covers it.
    applyControls();
    writeReadouts(true);
    present();
    el[desc.tabOrder[0]].focus();
  }

  // What an attempt that failed left behind, taken away: the window's elements, their
  // descriptions and the module.
  function discard() {
    window.removeEventListener('resize', fit);
    document.getElementById('client').replaceChildren();
    document.getElementById('descriptions').replaceChildren();
    for (const name of Object.keys(el)) delete el[name];
    for (const name of Object.keys(indexOf)) delete indexOf[name];
    nodes.clear();
    M = null;
    desc = null;
    frameImage = null;
    frameContext = null;
    lastFrameSerial = -1;
    lastReadoutsSerial = -1;
    lastControlsSerial = -1;
    readoutTexts = [];
  }

  // In the window's place: the page could not start, why, and a button that loads it again.
  function showStartFailure(error) {
    document.getElementById('window').hidden = true;
    document.getElementById('start-error').textContent = String(error);
    document.getElementById('start-failed').hidden = false;
    const reload = document.getElementById('reload');
    reload.addEventListener('click', () => location.reload());
    reload.focus();
  }

  async function main() {
    const failing = failingStarts();
    const attempts = window.velkaraReport.attempts;
    for (let attempt = 1; ; ++attempt) {
      const began = performance.now();
      try {
        await start(attempt, failing);
        attempts.push({ attempt, ms: Math.round(performance.now() - began), error: null });
        break;
      } catch (error) {
        attempts.push({ attempt, ms: Math.round(performance.now() - began),
          error: window.velkaraReport.describe(error) });
        discard();
        if (attempt === StartAttempts) {
          showStartFailure(error);
          document.documentElement.dataset.ready = 'failed';
          return;
        }
        console.info(`Velkara: start-up attempt ${attempt} failed (${error}); starting afresh`);
      }
    }
    document.getElementById('client').removeAttribute('aria-busy');
    window.velkara = {
      runExactly, digestLines, state, layout: () => desc.components, description: () => desc,
      hold, step,
      // The longest slice counts from here on.
      resetSliceTiming: () => { longestSliceMs = 0; },
      // Records the slices from here on (on), or returns those recorded and stops (off): per
      // slice its deadline and its calls of vk_run, each with the steps given and done, when it
      // began and ended, and the time per step the page reckoned with before it.
      recordSlices: (on) => {
        const recorded = sliceRecord;
        sliceRecord = on ? [] : null;
        return recorded;
      },
      // How many slices have been recorded so far.
      slicesRecorded: () => sliceRecord?.length ?? 0,
      // The page's own measures of a slice and a call [ms], and the most steps a call is given.
      sliceLimits: () => ({ sliceMs: SliceMs, callMs: CallMs, maxStepsPerCall: MaxStepsPerCall }),
    };
    document.documentElement.dataset.ready = 'true';
    offerInstallation();
  }

  // Served from the installable folder (its page names its manifest and worker), the page can be
  // installed as an app that starts without a network: the manifest linked, the worker registered,
  // once the window has started. Opened from the disk, or served as a lone file, it stays one file
  // that asks for nothing.
  function offerInstallation() {
    const site = document.querySelector('meta[name="velkara-site"]');
    if (!site || !/^https?:$/.test(location.protocol) || !('serviceWorker' in navigator)) return;
    for (const [rel, href] of [['manifest', site.dataset.manifest],
      ['apple-touch-icon', site.dataset.touchIcon]]) {
      const link = document.createElement('link');
      link.rel = rel;
      link.href = href;
      document.head.appendChild(link);
    }
    navigator.serviceWorker.register(site.dataset.worker, { scope: './' }).catch((error) => {
      window.velkaraReport.problem('service worker: ' + window.velkaraReport.describe(error));
    });
  }

  main();
})();

// The window of the web edition and its run loop. The module (the desktop program's core compiled
// to WebAssembly) holds the run: steps, readouts and frames. This script builds the 36 components
// from the module's layout table, forwards every command, and advances the run in slices between
// the browser's own tasks, so that input is handled between them, as the desktop handles events
// between steps.
// Letters outside ASCII are written as escapes, so that the script reads the same whatever
// character encoding a static server announces for the page.
'use strict';

(function () {
  // A slice ends once it has run this long [ms]: well below the 50 ms at which a task counts as
  // long, and short enough that a click lands within one animation frame (16.7 ms at 60 Hz).
  const SliceMs = 8;
  // One call of vk_run should take at most this long [ms]; the step count per call adapts to it.
  const CallMs = 2;
  // Steps between two compositions: a call never runs past one (vk_run returns right after it).
  const StepsPerFrame = 500;

  // Accessible names and descriptions, the desktop window's. Buttons, options and check boxes are
  // named by their captions, the readouts by the labels above them (the hour field has none:
  // "Stunde"), the option panels by their headings.
  const Namings = {
    Panel1: ['Ansicht'],
    Image1: ['Hintergrund mit Bahnkurven', 'Vorlage der Ansicht, von ihr verdeckt'],
    Image2: ['Hintergrund ohne Bahnkurven', 'Vorlage der Ansicht, von ihr verdeckt'],
    Image4: ['Hintergrund mit gekippten Bahnkurven', 'Vorlage der Ansicht, von ihr verdeckt'],
    PaintBox1: ['Quorvath und Velkara'],
    Panel2: ['Steuerung'],
    Button1: ['Start', 'Startet die Simulation im Augenblick des Einschlags'],
    Button4: ['Weiter', 'Setzt die angehaltene Simulation fort'],
    Button3: ['Pause', 'H\u00e4lt die Simulation an'],
    Button2: ['Ende', 'Beendet das Programm'],
    Button5: ['Reset', 'Beendet den Lauf und setzt beide Monde an den Einschlagpunkt zur\u00fcck'],
    Panel3: ['Bahnkurve'],
    RadioButton1: ['ja', 'Bahnkurven einblenden'],
    RadioButton2: ['nein', 'Bahnkurven ausblenden'],
    Edit2: ['Tag', 'Tag des simulierten Datums (UTC)'],
    Edit3: ['Monat', 'Monat des simulierten Datums (UTC)'],
    Edit4: ['Jahr', 'Jahr des simulierten Datums (UTC)'],
    ScrollBar1: ['Simulationsgeschwindigkeit',
      'Simulierte Zeit je Rechenschritt: 0,004 Sekunden ganz links bis 0,4 Sekunden ganz rechts'],
    Panel4: ['Bahnebene'],
    RadioButton3: ['nicht gekippt', 'Blick senkrecht auf die Bahnebene'],
    RadioButton4: ['gekippt', 'Bahnebene um 78 Grad gekippt'],
    Panel5: ['Velkara'],
    CheckBox1: ['vor dem 26.9.2022',
      'Velkara auf der Bahn vor dem Einschlag zeichnen, als blauen Ring'],
    CheckBox2: ['nach dem 26.9.2022',
      'Velkara auf der Bahn nach dem Einschlag zeichnen, als roten Ring'],
    Edit1: ['Stunde', 'Stunde der simulierten Uhrzeit (UTC)'],
    Button7: ['Info', 'Zeigt die Infoseite'],
    Panel6: ['Info'],
    Image5: ['Infoseite: \u201eCrashtest\u201c mit einem Asteroiden',
      'Am 26.09.2022 um 23:14 UTC schlug die Raumsonde Kelvor mit rund 21 000 km/h auf dem ' +
      'Asteroiden Velkara ein, der den gr\u00f6\u00dferen Asteroiden Quorvath als eine Art Mond umkreist, ' +
      'etwa 11 Millionen Kilometer von der Erde entfernt. Der Versuch sollte zeigen, wie weit ein ' +
      'solcher Zusammensto\u00df die Bahn eines Asteroiden ver\u00e4ndert, der der Erde gef\u00e4hrlich werden ' +
      'k\u00f6nnte. Er hat Velkaras Umlaufdauer von 42 918 Sekunden, knapp 12 Stunden, um etwa ' +
      '32 Minuten auf 40 998 Sekunden verk\u00fcrzt, und aus der Kreisbahn mit dem Radius 1188,6 Meter ' +
      'ist eine schwach elliptische Bahn mit der gro\u00dfen Halbachse 1170,6 Meter und der ' +
      'Exzentrizit\u00e4t 0,01537 geworden. Die Simulation berechnet beide Bahnen: Der Abstand ist ' +
      'r gleich (1 minus e Quadrat) mal a, geteilt durch (1 plus e mal Kosinus phi), und der ' +
      'Winkel phi w\u00e4chst mit der Rate 2 Pi durch T, mal (1 plus e mal Kosinus phi) zum Quadrat, ' +
      'geteilt durch die dritte Potenz der Wurzel aus (1 minus e Quadrat). Quorvath: Masse ' +
      '5,392 mal 10 hoch 11 Kilogramm, Durchmesser rund 780 Meter; Velkara: Masse 5 mal 10 hoch 9 ' +
      'Kilogramm, Durchmesser rund 164 Meter; Kelvor: Masse 570 Kilogramm.'],
    Button6: ['Simulation', 'Schlie\u00dft die Infoseite und zeigt die Simulation'],
  };

  // Labels that name a field or the speed bar below them.
  const Labelling = { Label1: 'Edit2', Label2: 'Edit3', Label3: 'Edit4', Label4: 'ScrollBar1' };

  // The option groups: their buttons share a name, so that the browser keeps one selected and the
  // arrow keys move within the group.
  const GroupOf = {
    RadioButton1: 'Bahnkurve', RadioButton2: 'Bahnkurve',
    RadioButton3: 'Bahnebene', RadioButton4: 'Bahnebene',
  };

  // The readouts in the order of vk_readout: day, month, year, hour.
  const ReadoutFields = ['Edit2', 'Edit3', 'Edit4', 'Edit1'];

  // What the view shows with the given options, in German, for assistive technology. The markers
  // follow the check boxes from the next composition on; Reset always draws both.
  function viewDescription(curvesShown, tilted, pre, post) {
    let text = 'Der Asteroid Quorvath als graue Scheibe in der Mitte, ';
    text += tilted ? 'die Bahnebene seines Mondes Velkara um 78 Grad gekippt. '
      : 'senkrecht von oben auf die Bahnebene seines Mondes Velkara gesehen. ';
    text += curvesShown ? 'Bahnkurven eingeblendet: blau die Kreisbahn vor dem Einschlag, rot die ' +
      'k\u00fcrzere, schwach elliptische Bahn danach. ' : 'Bahnkurven ausgeblendet. ';
    if (pre && post) {
      text += 'Velkara erscheint zweimal: als blauer Ring auf der Bahn vor dem Einschlag am ' +
        '26.9.2022 und als roter Ring auf der Bahn danach.';
    } else if (pre) {
      text += 'Nur der blaue Ring wird gezeichnet: Velkara auf der Bahn vor dem Einschlag am ' +
        '26.9.2022.';
    } else if (post) {
      text += 'Nur der rote Ring wird gezeichnet: Velkara auf der Bahn nach dem Einschlag am ' +
        '26.9.2022.';
    } else {
      text += 'Keiner der beiden Monde wird gezeichnet.';
    }
    return text;
  }

  let M = null; // the module
  const el = {}; // the components by name
  let style = null; // vk_fonts_json
  let layout = null; // vk_layout_json

  // The run as the page holds it; the module holds the rest (vk_running).
  let paused = false;
  let ended = false;
  let held = 0; // > 0 while a test hook owns the module (no slices)
  let sliceQueued = false;
  let stepsPerCall = StepsPerFrame;
  let msPerStep = 0;
  let lastFrameSerial = -1;
  let lastReadoutsSerial = -1;
  let readoutTexts = ['', '', '', ''];
  let frameImage = null;
  let frameContext = null;
  let longestSliceMs = 0;

  // --- The module ---

  function text(pointer) {
    return pointer ? M.UTF8ToString(pointer) : '';
  }

  // A fresh view of the frame: the memory may have grown since the last one.
  function frameData() {
    const pointer = M._vk_frame_rgba();
    const buffer = M.HEAPU8.buffer;
    if (!frameImage || frameImage.data.buffer !== buffer || frameImage.data.byteOffset !== pointer) {
      const size = style.viewSize;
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
      for (let i = 0; i < 4; ++i) readoutTexts[i] = text(M._vk_readout(i));
    } else if (!always) {
      return;
    }
    for (let i = 0; i < 4; ++i) {
      const field = el[ReadoutFields[i]];
      if (field.value !== readoutTexts[i]) field.value = readoutTexts[i];
    }
  }

  function speed() {
    return Number(el.ScrollBar1.value);
  }

  function syncView() {
    M._vk_set_view(el.RadioButton4.checked ? 1 : 0, el.RadioButton1.checked ? 1 : 0,
      el.CheckBox1.checked ? 1 : 0, el.CheckBox2.checked ? 1 : 0);
    const description = document.getElementById('describe-PaintBox1');
    const now = viewDescription(el.RadioButton1.checked, el.RadioButton4.checked,
      el.CheckBox1.checked, el.CheckBox2.checked);
    if (description.textContent !== now) description.textContent = now;
  }

  // --- The run loop ---

  // One slice: steps until SliceMs have passed (each call stops at a composition). Commands run
  // between slices. What the slices composed and counted is shown once per display frame.
  function slice() {
    sliceQueued = false;
    if (!canRun()) return;
    const begin = performance.now();
    const deadline = begin + SliceMs;
    let stepped = 0;
    for (;;) {
      const callBegin = performance.now();
      const done = M._vk_run(stepsPerCall, speed());
      const now = performance.now();
      if (done === 0) break;
      stepped += done;
      adaptCall(done, now - callBegin);
      if (now >= deadline) break;
    }
    if (stepped > 0) showNextFrame();
    longestSliceMs = Math.max(longestSliceMs, performance.now() - begin);
    schedule();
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
    const fit = msPerStep > 0 ? Math.floor(CallMs / msPerStep) : StepsPerFrame;
    stepsPerCall = Math.max(1, Math.min(StepsPerFrame, fit));
  }

  function canRun() {
    return !ended && !paused && held === 0 && M._vk_running() === 1;
  }

  // The next slice as a task of its own: a message, which the browser neither delays (as it does
  // nested timers) nor ties to the display's frame rate (as animation frames are), with input and
  // rendering handled between two.
  const channel = new MessageChannel();
  channel.port1.onmessage = slice;

  function schedule() {
    if (sliceQueued || !canRun()) return;
    sliceQueued = true;
    channel.port2.postMessage(0);
  }

  // --- Showing and hiding ---

  function setShown(element, shown) {
    if (element.hidden === !shown) return;
    element.hidden = !shown;
  }

  // "Pause" and "Weiter" take turns at one place. The one shown takes the keyboard focus from the
  // one hidden: otherwise the focus would fall out of the window, and the next Space would act on
  // nothing, or, moved on along the tab order, end the program.
  function swapInPlace(hidden, shown) {
    const hadFocus = document.activeElement === hidden;
    setShown(hidden, false);
    setShown(shown, true);
    if (hadFocus) shown.focus();
  }

  // --- Commands ---

  function onStart() {
    if (ended) return;
    paused = false;
    swapInPlace(el.Button4, el.Button3);
    M._vk_start();
    writeReadouts(true);
    presentIfNew();
    schedule();
  }

  function onPause() {
    swapInPlace(el.Button3, el.Button4);
    paused = true;
    // Held, the run shows where it stopped at once, not at the next display frame.
    show();
  }

  function onContinue() {
    swapInPlace(el.Button4, el.Button3);
    paused = false;
    schedule();
  }

  function onReset() {
    if (ended) return;
    M._vk_reset();
    paused = false;
    swapInPlace(el.Button4, el.Button3);
    writeReadouts(true);
    presentIfNew();
  }

  // "Ende": the run stops and the page ends as far as a browser lets it. A page may close only a
  // window that a script opened; otherwise the window stays, greyed, every control disabled, with
  // a notice that the tab can be closed.
  function onEnd() {
    if (ended) return;
    paused = false;
    ended = true;
    M._vk_stop();
    document.getElementById('client').inert = true;
    for (const control of document.querySelectorAll('#client button, #client input')) {
      control.disabled = true;
    }
    document.body.classList.add('ended');
    const notice = document.getElementById('ended');
    notice.hidden = false;
    // A browser closes a window by script only if a script opened it or it has shown nothing but
    // this page; elsewhere it refuses, with a warning on the console.
    if (window.opener || window.history.length <= 1) window.close();
  }

  function onInfo() {
    setShown(el.Panel6, true);
  }

  // "Simulation": hidden with the keyboard focus on it, the info panel would drop the focus; "Info",
  // the control that brings the page back, takes it, so that a keyboard user finds the way back
  // where the page was left and Space does not start or end anything.
  function onSimulation() {
    if (el.Panel6.contains(document.activeElement)) el.Button7.focus();
    setShown(el.Panel6, false);
    present();
  }

  function onOption() {
    if (ended) return;
    syncView();
    presentIfNew();
  }

  // --- The speed bar ---

  // A click on the track beside the thumb, or on an arrow button, moves the speed by one unit
  // towards the click, as the desktop's bar does, instead of jumping there; the thumb itself is
  // dragged as usual. The arrow buttons' and the thumb's widths are the style sheet's.
  function speedBarPart(name) {
    return parseFloat(getComputedStyle(el.ScrollBar1).getPropertyValue(name)) || 0;
  }

  // True (and the speed stepped) when `clientX` lies on the track beside the thumb.
  function stepTowards(clientX) {
    const bar = el.ScrollBar1;
    const box = bar.getBoundingClientRect();
    const scale = box.width / bar.offsetWidth || 1;
    const x = (clientX - box.left) / scale;
    const min = Number(bar.min);
    const max = Number(bar.max);
    const arrow = speedBarPart('--speed-arrow');
    const thumb = speedBarPart('--speed-thumb');
    const travel = bar.offsetWidth - 2 * arrow - thumb;
    const thumbLeft = arrow + ((speed() - min) / (max - min)) * travel;
    if (x >= thumbLeft && x < thumbLeft + thumb) return false;
    const next = Math.min(max, Math.max(min, speed() + (x < thumbLeft ? -1 : 1)));
    if (next !== speed()) {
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

  function onSpeedTouchStart(event) {
    if (event.touches.length === 1 && stepTowards(event.touches[0].clientX)) {
      event.preventDefault();
    }
  }

  // --- Building the window ---

  function componentElement(c) {
    const [name, description] = Namings[c.name] || [];
    let node;
    switch (c.kind) {
      case 'Panel':
        node = document.createElement('div');
        node.className = 'panel';
        node.setAttribute('role', 'group');
        if (c.name === 'Panel1') node.classList.add('view');
        break;
      case 'PictureBox':
        if (c.name === 'Image5') {
          node = document.createElement('div');
          node.className = 'picture';
          node.setAttribute('role', 'img');
          const page = document.createElement('canvas');
          page.width = M._vk_info_page_width();
          page.height = M._vk_info_page_height();
          const pixels = new Uint8ClampedArray(M.HEAPU8.buffer, M._vk_info_page_rgba(),
            page.width * page.height * 4);
          page.getContext('2d').putImageData(new ImageData(pixels.slice(), page.width,
            page.height), 0, 0);
          page.style.width = page.width + 'px';
          page.style.height = page.height + 'px';
          page.setAttribute('aria-hidden', 'true');
          node.appendChild(page);
        } else {
          // The view's pictures hold the backgrounds inside the module; the drawing area lies over
          // them and is all that is seen.
          node = document.createElement('div');
          node.className = 'picture';
          node.setAttribute('role', 'img');
        }
        break;
      case 'PaintBox': {
        node = document.createElement('canvas');
        node.className = 'paintbox';
        node.width = style.viewSize;
        node.height = style.viewSize;
        node.setAttribute('role', 'img');
        frameContext = node.getContext('2d', { alpha: false });
        break;
      }
      case 'Label':
        node = document.createElement(Labelling[c.name] ? 'label' : 'span');
        node.className = 'label';
        node.textContent = c.text;
        if (Labelling[c.name]) node.htmlFor = Labelling[c.name];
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
        const input = document.createElement('input');
        input.type = c.kind === 'RadioButton' ? 'radio' : 'checkbox';
        if (GroupOf[c.name]) input.name = GroupOf[c.name];
        input.checked = c.checked;
        input.defaultChecked = c.checked;
        const caption = document.createElement('span');
        caption.textContent = c.text;
        node.append(input, caption);
        node.style.minWidth = c.w + 'px';
        node.id = c.name + '-option';
        input.id = c.name;
        el[c.name] = input;
        if (description) describe(input, c.name, description);
        return node;
      }
      case 'Edit':
        node = document.createElement('input');
        node.type = 'text';
        node.className = 'edit';
        node.value = c.text;
        node.spellcheck = false;
        node.autocomplete = 'off';
        if (c.name !== 'Edit1') node.readOnly = true;
        break;
      case 'ScrollBar':
        node = document.createElement('input');
        node.type = 'range';
        node.className = 'speed';
        node.min = String(style.speed.min);
        node.max = String(style.speed.max);
        node.step = String(style.speed.step);
        node.value = String(style.speed.start);
        break;
      default:
        throw new Error('unknown component kind ' + c.kind);
    }
    node.id = c.name;
    if (name && c.kind !== 'Label') {
      // Fields and the speed bar are named by their labels; the rest by name.
      const labelled = Object.values(Labelling).includes(c.name);
      if (!labelled) node.setAttribute('aria-label', name);
    }
    if (description) describe(node, c.name, description);
    el[c.name] = node;
    return node;
  }

  // A description read after the name: a hidden element the control points to.
  function describe(node, name, description) {
    let holder = document.getElementById('describe-' + name);
    if (!holder) {
      holder = document.createElement('div');
      holder.id = 'describe-' + name;
      document.getElementById('descriptions').appendChild(holder);
    }
    holder.textContent = description;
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
    const nodes = new Map();
    for (const c of layout) {
      const node = componentElement(c);
      node.classList.add('component');
      if (c.font && c.font !== 'None') node.classList.add('font-' + c.font);
      if (!c.shown) node.hidden = true;
      const parent = c.parent === 'Form1' ? client : nodes.get(c.parent);
      parent.appendChild(node);
      nodes.set(c.name, node);
      if (c.kind === 'PaintBox') {
        // The drawing area's description follows the options (syncView).
        describe(node, c.name, '');
      }
    }
    // The option groups are named by the headings they hold.
    for (const [panel, label] of [['Panel3', 'Label5'], ['Panel4', 'Label6'], ['Panel5', 'Label7']]) {
      nodes.get(panel).setAttribute('aria-labelledby', label);
      nodes.get(panel).removeAttribute('aria-label');
    }
    fit(nodes);
    window.addEventListener('resize', () => fit(nodes));
  }

  let placed = false;
  // Places every component and scales the whole window down to fit a smaller viewport (never up:
  // at scale 1 the window has its own size in CSS pixels).
  function fit(nodes) {
    if (!placed) {
      placed = true;
      for (const c of layout) place(c, nodes.get(c.name));
    }
    const width = style.contentWidth + 16;
    const height = style.contentHeight + 16;
    const client = document.getElementById('client');
    client.style.width = width + 'px';
    client.style.height = height + 'px';
    const scale = Math.min(1, window.innerWidth / width, window.innerHeight / height);
    const frame = document.getElementById('window');
    frame.style.transform = scale < 1 ? `scale(${scale})` : '';
    frame.dataset.scale = String(scale);
  }

  function connect() {
    el.Button1.addEventListener('click', onStart);
    el.Button3.addEventListener('click', onPause);
    el.Button4.addEventListener('click', onContinue);
    el.Button5.addEventListener('click', onReset);
    el.Button2.addEventListener('click', onEnd);
    el.Button7.addEventListener('click', onInfo);
    el.Button6.addEventListener('click', onSimulation);
    // An option's command runs when its button becomes selected; the one already selected fires
    // no change.
    for (const name of ['RadioButton1', 'RadioButton2', 'RadioButton3', 'RadioButton4',
      'CheckBox1', 'CheckBox2']) {
      el[name].addEventListener('change', onOption);
    }
    el.ScrollBar1.addEventListener('mousedown', onSpeedMouseDown);
    el.ScrollBar1.addEventListener('touchstart', onSpeedTouchStart, { passive: false });
  }

  // --- Test hook ---

  // The state a test compares.
  function state() {
    return {
      running: M._vk_running() === 1,
      paused,
      ended,
      stepCount: M._vk_step_count(),
      speed: speed(),
      frameSerial: M._vk_frame_serial(),
      presentedSerial: lastFrameSerial,
      readouts: ReadoutFields.map((name) => el[name].value),
      frameDigest: text(M._vk_frame_digest()),
      stateLine: text(M._vk_state_line()),
      infoShown: !el.Panel6.hidden,
      pauseShown: !el.Button3.hidden,
      continueShown: !el.Button4.hidden,
      longestSliceMs,
    };
  }

  // Runs exactly `steps` steps of the page's run, at once, presenting each composition and writing
  // the readouts as the slices do. Without a run going it first starts one, as "Start" does. The
  // page's own slices are held, as "Pause" holds them ("Weiter" goes on from there).
  function runExactly(steps) {
    if (ended) throw new Error('the page has ended');
    if (M._vk_running() !== 1) onStart();
    if (!paused) onPause();
    let left = steps;
    while (left > 0) {
      const done = M._vk_run(Math.min(left, StepsPerFrame), speed());
      if (done === 0) break;
      left -= done;
    }
    presentIfNew();
    writeReadouts(true);
    return state();
  }

  // The lines `velkara_run_digest steps speed tilted` prints, from the module's own digest run, in
  // slices of at most `perSlice` steps with the browser's tasks between them. The page's run is
  // held meanwhile (the digest run shares the orbit model) and reset afterwards.
  async function digestLines(speedPosition, tilted, steps, perSlice = 50000) {
    if (ended) throw new Error('the page has ended');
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
      onReset();
    }
  }

  // --- Start-up ---

  async function main() {
    const factory = globalThis.createVelkaraCore;
    if (typeof factory !== 'function') throw new Error('the module is missing from the page');
    // The one-file page carries the wasm inside (velkaraWasmBinary); served from the build's
    // folder, the loader fetches it.
    const options = {};
    if (globalThis.velkaraWasmBinary) options.wasmBinary = globalThis.velkaraWasmBinary;
    M = await factory(options);
    M._vk_init();
    style = JSON.parse(text(M._vk_fonts_json()));
    layout = JSON.parse(text(M._vk_layout_json()));
    build();
    connect();
    syncView();
    // The window's first activation: a Reset (vk_init did it in the module), readouts and frame
    // shown, the keyboard focus on "Start" although the info panel covers it.
    writeReadouts(true);
    present();
    el.Button1.focus();
    document.getElementById('client').removeAttribute('aria-busy');
    window.velkara = {
      runExactly, digestLines, state, layout: () => layout,
      // The longest slice counts from here on.
      resetSliceTiming: () => { longestSliceMs = 0; },
    };
    document.documentElement.dataset.ready = 'true';
  }

  main().catch((error) => {
    document.documentElement.dataset.ready = 'failed';
    throw error;
  });
})();

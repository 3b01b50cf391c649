// One small adapter over the drivers of the three browser engines the page is tested in, so that
// every test is written once:
//   chromium  Debian's chromium, puppeteer-core over the DevTools protocol
//   firefox   Debian's firefox-esr, puppeteer-core over WebDriver BiDi
//   webkit    WebKitGTK's MiniBrowser, selenium-webdriver through WebKitWebDriver, on an X display
//             of its own (Xvfb) when none is set
// VELKARA_WEB_ENGINE picks the engine (chromium unless set). A browser opens pages one at a time;
// a page is the window at a viewport in CSS pixels and a device pixel ratio.
//
// What an engine's driver cannot do is named by `lacks(means)`: a reason, or '' when it can. The
// tests skip what needs a missing means, printing the reason.

import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const Engines = ['chromium', 'firefox', 'webkit'];
export const engineName = process.env.VELKARA_WEB_ENGINE || 'chromium';
if (!Engines.includes(engineName)) throw new Error(`VELKARA_WEB_ENGINE=${engineName}: one of ${Engines}`);

const Executables = {
  chromium: process.env.VELKARA_CHROMIUM || '/usr/bin/chromium',
  firefox: process.env.VELKARA_FIREFOX || '/usr/bin/firefox-esr',
  webkit: process.env.VELKARA_MINIBROWSER ||
    '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
};
const WebKitDriver = process.env.VELKARA_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';

// Headless Chromium without the services that talk to the network or run beside the page: the page
// is measured alone. CI runs as root, where Chromium's sandbox cannot start.
const ChromiumArgs = ['--no-sandbox', '--disable-background-networking', '--disable-component-update',
  '--disable-default-apps', '--disable-sync', '--no-first-run', '--disable-extensions',
  '--disable-features=Translate,MediaRouter,OptimizationHints', '--mute-audio', '--hide-scrollbars'];

// Device pixel ratios each engine's driver can give a page. GTK scales a window by whole factors
// only (GDK_SCALE), and WebKitWebDriver has no command for the page zoom.
const Ratios = { chromium: null, firefox: null, webkit: [1, 2] };

// The means a test may need, and why an engine lacks one.
const Lacking = {
  chromium: {},
  firefox: {
    longTasks: 'Firefox has no long-task timing (PerformanceObserver type "longtask"); the ' +
      'page\'s own slice timing stands in',
    driverRequests: 'WebDriver BiDi in Firefox reports no request for a file:// page; the page\'s ' +
      'resource timing stands in',
    installability: 'Firefox has no command that tells whether it would install a page as an app',
  },
  webkit: {
    longTasks: 'WebKit has no long-task timing (PerformanceObserver type "longtask"); the page\'s ' +
      'own slice timing stands in',
    touch: 'WebKitWebDriver turns pointer actions of type "touch" into mouse events: no touch ' +
      'event reaches the page (and this WebKitGTK build has no touch events to emulate)',
    driverRequests: 'WebKitWebDriver reports no network requests; the page\'s resource timing ' +
      'stands in',
    failedRequests: 'WebKitWebDriver reports no network requests, failed or not; the page\'s ' +
      'start and its own record stand in',
    installability: 'WebKitWebDriver has no command that tells whether the page could be ' +
      'installed',
  },
};

// '' when the engine's driver has the means, else why not.
export function lacks(means, engine = engineName) {
  return Lacking[engine][means] || '';
}

// '' when the engine's driver can give a page this device pixel ratio, else why not.
export function lacksRatio(ratio, engine = engineName) {
  const ratios = Ratios[engine];
  if (!ratios || ratios.includes(ratio)) return '';
  return `MiniBrowser's window scales by whole factors only (GDK_SCALE), and WebKitWebDriver ` +
    `cannot zoom the page: no device pixel ratio of ${ratio}`;
}

async function freePort() {
  const server = createServer();
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  await new Promise((done) => server.close(done));
  return port;
}

// Serialises a function and its arguments into a script any driver evaluates in the page; the
// result comes back as JSON (undefined as null).
function callScript(fn) {
  return typeof fn === 'function' ? fn.toString() : `() => (${fn})`;
}

// Every resource the page loaded, by its own resource timing, the page itself first. Runs in the
// page.
function resourceTiming() {
  return [location.href].concat(performance.getEntriesByType('resource').map((entry) => entry.name));
}

// --- puppeteer-core: Chromium and Firefox ---

async function launchPuppeteer(engine, chromiumArgs) {
  const { default: puppeteer } = await import('puppeteer-core');
  const browser = await puppeteer.launch(engine === 'chromium'
    ? { browser: 'chrome', executablePath: Executables.chromium, headless: true,
      args: [...ChromiumArgs, ...chromiumArgs] }
    : {
      browser: 'firefox', executablePath: Executables.firefox, headless: true,
      // Nothing but the page: no updates, telemetry or pages of Mozilla's own.
      extraPrefsFirefox: {
        'app.update.enabled': false, 'browser.shell.checkDefaultBrowser': false,
        'datareporting.policy.dataSubmissionEnabled': false, 'toolkit.telemetry.enabled': false,
        'browser.startup.homepage_override.mstone': 'ignore', 'dom.w3c_touch_events.enabled': 1,
        // Firefox takes a touch for a tap, and clicks, only if it ends within apz.max_tap_time
        // (300 ms) of its start. The driver sends a tap's end once the page has handled its
        // start, so a page busy with its run, or a busy machine, stretches it past that, and the
        // tap makes no click. A finger's tap is timed by the finger: the driver's taps, which
        // have no pause, are taps whatever the page is doing.
        'apz.max_tap_time': 60000,
      },
    });
  const version = await browser.version();
  // A tab, once its page is closed, waits for the next page of the same options (viewport, ratio,
  // touch, policy): loading the page anew in it starts the page over (its module, document and
  // focus; the page keeps nothing in storage but where it is served as an installed app, under an
  // origin of its own) without a new context and tab, which cost the better part of a second each.
  // What the driver gathered starts anew with each load.
  const idle = new Map(); // options -> tab
  // A tab in a private context of its own, or in the browser's own profile (`profile`), where the
  // browser would install a page as an app (it installs none from a private window).
  const newTab = async (viewport, ratio, touch, bypassCSP, profile) => {
    const context = profile ? browser.defaultBrowserContext() : await browser.createBrowserContext();
    const page = await context.newPage();
    const tab = {
      context, page, problems: [], requests: [], failed: [], pending: new Set(),
      // The profile stays with the browser: only the tab is closed.
      end: () => (profile ? page.close() : context.close()),
    };
    page.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warn') {
        tab.problems.push(`console ${message.type()}: ${message.text()}`);
      }
    });
    // Uncaught errors: the page's own record has them from its first script on (support.mjs).
    // Each request belongs to the document of the tab's latest navigation when it began, counted
    // from 1 at each load (`documents`).
    const documentOf = new WeakMap();
    page.on('request', (request) => {
      if (request.isNavigationRequest() && request.frame() === page.mainFrame()) ++tab.documents;
      documentOf.set(request, tab.documents);
      tab.requests.push(request.url());
      tab.pending.add(request);
    });
    page.on('requestfinished', (request) => tab.pending.delete(request));
    page.on('requestfailed', (request) => {
      tab.pending.delete(request);
      const error = request.failure()?.errorText ?? 'failed';
      tab.failed.push({ text: `${request.url()}: ${error}`, document: documentOf.get(request),
        aborted: /^(NS_BINDING_ABORTED|net::ERR_ABORTED)$/.test(error) });
    });
    page.on('response', (response) => {
      if (response.status() >= 400) {
        tab.failed.push({ text: `${response.url()}: HTTP ${response.status()}`,
          document: documentOf.get(response.request()), aborted: false });
      }
    });
    await page.setViewport({ ...viewport, deviceScaleFactor: ratio,
      hasTouch: touch && engine === 'chromium' });
    if (bypassCSP) await page.setBypassCSP(true);
    return tab;
  };
  // The page closed, its tab kept for the next one: about:blank stops the page, and the pointer is
  // put back where a new tab has it, so that no control stays hovered into the next page.
  const release = async (key, tab) => {
    try {
      if (idle.has(key) || tab.page.isClosed()) throw new Error('not kept');
      await tab.page.goto('about:blank');
      await tab.page.mouse.move(0, 0);
      idle.set(key, tab);
    } catch {
      await tab.end().catch(() => {});
    }
    // Two tabs kept at the most (a test file's pages with and without touch, say): the one that
    // has waited longest is closed.
    if (idle.size > 2) {
      const [oldest, waited] = idle.entries().next().value;
      idle.delete(oldest);
      await waited.end().catch(() => {});
    }
  };
  return {
    name: engine,
    version,
    async open({ url, viewport = { width: 1280, height: 800 }, ratio = 1, touch = false,
      bypassCSP = false, profile = false } = {}) {
      const key = JSON.stringify([viewport, ratio, touch, bypassCSP, profile]);
      let tab = idle.get(key);
      idle.delete(key);
      if (tab?.page.isClosed()) {
        await tab.end().catch(() => {});
        tab = null;
      }
      if (!tab) {
        tab = await newTab(viewport, ratio, touch, bypassCSP, profile);
        // The page as the second in the tab's history, as a user reaches it: a tab that has shown
        // nothing else is one the page may close by script ("Ende"), and the driver's page with
        // it.
        await tab.page.goto('about:blank');
      }
      // A kept tab may be behind one opened after it: brought to the front, where its page is
      // shown and has the focus (keys reach a page in a hidden tab but activate nothing).
      await tab.page.bringToFront();
      const problems = [];
      const requests = [];
      const failed = [];
      Object.assign(tab, { problems, requests, failed, documents: 0 });
      tab.pending.clear();
      await tab.page.goto(url);
      return wrapPuppeteer(tab.page, () => release(key, tab), problems,
        lacks('driverRequests', engine) ? null : requests, failed, tab.pending,
        () => tab.documents);
    },
    async close() {
      idle.clear();
      await browser.close();
    },
  };
}

// Space by its key value: WebDriver BiDi knows no key named "Space".
const PuppeteerKeys = { Space: ' ' };

function wrapPuppeteer(page, release, problems, requests, failed, pending, documents) {
  let released = null;
  return {
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    evaluateSource: (source) => page.evaluate(source),
    async clickAt(x, y) {
      await page.mouse.click(x, y);
    },
    // A tap, and its click where the page gets one: Firefox dispatches the click a touch makes
    // after the driver's command has returned. Three touches make no click, and their end is as
    // far as they go: one whose start the page cancelled; one on a range input (the speed bar),
    // which the bar takes as a drag in both engines; and one that never reached the page. The
    // driver sends a touch's end only once the page has handled its start, so a touch whose start
    // the page had not seen when the tap returned went to the browser itself: Firefox takes a
    // second tap on a text field that a tap focused for its own caret, and the page sees nothing
    // of it. Every other tap waits for its click, however long a busy machine takes to deliver
    // it; one that never comes fails the test.
    async tapAt(x, y) {
      await page.evaluate(() => {
        window.velkaraTouched = false;
        window.velkaraTapped = new Promise((done, fail) => {
          let clickless = false;
          // What the page saw of the tap, for a tap that makes no click.
          const seen = [];
          const see = (event) => seen.push(`${event.type} ` +
            `${event.target.id || event.target.nodeName}`);
          const kinds = ['pointerdown', 'pointerup', 'pointercancel', 'touchstart', 'touchend',
            'touchcancel', 'contextmenu'];
          for (const kind of kinds) window.addEventListener(kind, see, { capture: true });
          const finish = (value) => {
            for (const kind of kinds) window.removeEventListener(kind, see, { capture: true });
            done(value);
          };
          window.velkaraUntouched = () => finish(false);
          document.addEventListener('click', () => finish(true), { once: true, capture: true });
          window.addEventListener('touchstart', (event) => {
            window.velkaraTouched = true;
            clickless = event.defaultPrevented || event.target.matches('input[type=range]');
          }, { once: true });
          window.addEventListener('touchend', () => {
            if (clickless) finish(false);
          }, { once: true });
          setTimeout(() => fail(new Error('the tap made no click within 30 s; the page saw: ' +
            (seen.join(', ') || 'nothing'))), 30000);
        });
      });
      await page.touchscreen.tap(x, y);
      await page.evaluate(() => {
        if (!window.velkaraTouched) window.velkaraUntouched();
        return window.velkaraTapped;
      });
    },
    async moveTo(x, y) {
      await page.mouse.move(x, y);
    },
    // The pointer's button pressed at (x, y) and held, moved while held, and let go.
    async pointerDown(x, y) {
      await page.mouse.move(x, y);
      await page.mouse.down();
    },
    async pointerUp() {
      await page.mouse.up();
    },
    async press(key, times = 1) {
      const parts = key.split('+');
      const last = PuppeteerKeys[parts.at(-1)] || parts.at(-1);
      for (const modifier of parts.slice(0, -1)) await page.keyboard.down(modifier);
      for (let i = 0; i < times; ++i) await page.keyboard.press(last);
      for (const modifier of parts.slice(0, -1).reverse()) await page.keyboard.up(modifier);
    },
    async type(text) {
      await page.keyboard.type(text);
    },
    // A PNG of the viewport in device pixels, or of the rectangle `clip` [CSS pixel] in it.
    async screenshot(clip) {
      return Buffer.from(await page.screenshot(clip ? { clip, captureBeyondViewport: false }
        : { captureBeyondViewport: false }));
    },
    problems: async () => [...problems],
    requests: async () => (requests ? [...requests] : page.evaluate(resourceTiming)),
    // The requests that failed or were answered with an error, as the driver saw them. A request
    // that an earlier document of the tab began and the browser aborted is left out: leaving a
    // page (a reload, say) ends its loads, and Firefox fetches a page's touch icon for itself some
    // time after the link appears, so that a reload soon after can abort it. That is no failure of
    // the page now shown.
    failedRequests: async () => {
      const current = documents();
      return failed.filter((f) => !(f.aborted && f.document < current)).map((f) => f.text);
    },
    // How many requests the driver has seen begin and not yet end.
    pendingRequests: async () => pending.size,
    // Why the browser would not install the page as an app (DevTools protocol, Chromium only).
    async installabilityErrors() {
      const session = await page.createCDPSession();
      try {
        return (await session.send('Page.getInstallabilityErrors')).installabilityErrors;
      } finally {
        await session.detach();
      }
    },
    close: () => (released ??= release()),
  };
}

// --- selenium-webdriver: WebKit through WebKitWebDriver ---

// An X display of its own, for MiniBrowser, unless one is set: Xvfb on the first free number.
let display = null;
async function xDisplay() {
  if (process.env.DISPLAY) return process.env.DISPLAY;
  if (display) return display.name;
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '3200x2000x24', '-nolisten',
    'tcp'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let errors = '';
  server.stderr.on('data', (data) => { errors += data; });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (data) => {
      text += data;
      if (text.includes('\n')) resolve(text.trim());
    });
    server.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${errors}`)));
  });
  display = { name: `:${number}`, server };
  // The display ends with the tests, whatever way they end, and keeps none of them waiting.
  server.unref();
  for (const stream of [server.stderr, server.stdio[3]]) stream.unref();
  process.once('exit', () => server.kill());
  return display.name;
}

function stopDisplay() {
  if (display) {
    display.server.kill();
    display = null;
  }
}

// W3C key values for the keys the tests press.
const WebDriverKeys = {
  Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Escape: '\uE00C', Space: ' ',
  PageUp: '\uE00E', PageDown: '\uE00F', End: '\uE010', Home: '\uE011', ArrowLeft: '\uE012',
  ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015', Backspace: '\uE003',
};

// What the processes under `root` are doing, for a script that did not return: each WebKit web
// process's threads with their state and the processor time each took in one second [ms]. A page
// whose main thread spins (a script that never ends) shows as its main thread at about 1000 ms.
const readProc = (path) => { try { return readFileSync(path, 'utf8'); } catch { return null; } };

// The processes below `root`, children first.
function descendants(root) {
  const children = new Map();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    const stat = readProc(`/proc/${pid}/stat`);
    if (!stat) continue;
    const parent = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(pid);
  }
  const below = [];
  for (let todo = [String(root)]; todo.length;) {
    const pid = todo.shift();
    for (const child of children.get(pid) ?? []) { below.push(child); todo.push(child); }
  }
  return below;
}

async function processReport(root) {
  const below = descendants(root);
  const webProcesses = below.filter((pid) =>
    (readProc(`/proc/${pid}/comm`) ?? '').startsWith('WebKitWebProces'));
  const threadTimes = (pid) => new Map(readdirSync(`/proc/${pid}/task`).map((tid) => {
    const stat = readProc(`/proc/${pid}/task/${tid}/stat`) ?? '';
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return [tid, { name: (readProc(`/proc/${pid}/task/${tid}/comm`) ?? '').trim(), state: fields[0],
      ticks: Number(fields[11]) + Number(fields[12]) }];
  }));
  const before = new Map(webProcesses.map((pid) => [pid, threadTimes(pid)]));
  await new Promise((done) => setTimeout(done, 1000));
  const tick = 1000 / 100; // [ms] per clock tick (USER_HZ)
  return webProcesses.map((pid) => {
    const after = threadTimes(pid);
    const busy = [...after].map(([tid, t]) => `${t.name} ${t.state} ` +
      `${(t.ticks - (before.get(pid).get(tid)?.ticks ?? t.ticks)) * tick} ms`)
      .filter((line) => !line.endsWith(' 0 ms'));
    return `web process ${pid}: ${busy.join(', ') || 'every thread idle'}`;
  }).join('\n') || 'no web process';
}

// Capabilities by their bit in /proc/<pid>/status (linux/capability.h).
const CapSetPcap = 8;
const CapSysNice = 23;
// Whether this process holds every capability in `bits` (its effective set).
function holdsCapabilities(...bits) {
  const line = (readProc('/proc/self/status') ?? '').match(/^CapEff:\s*([0-9a-f]+)$/m);
  const held = line ? BigInt(`0x${line[1]}`) : 0n;
  return bits.every((bit) => (held >> BigInt(bit)) & 1n);
}

// The longest a script of the tests may take in the page [ms].
const ScriptLimitMs = Number(process.env.VELKARA_SCRIPT_LIMIT_MS || 2 * 60 * 1000);

async function webkitSession(ratio) {
  const { Builder } = await import('selenium-webdriver');
  const port = await freePort();
  const profile = mkdtempSync(join(tmpdir(), 'velkara-webkit-'));
  const env = {
    ...process.env, DISPLAY: await xDisplay(), GDK_SCALE: String(ratio), GDK_DPI_SCALE: '1',
    // MiniBrowser keeps its caches and settings here, not in the user's home.
    XDG_CACHE_HOME: profile, XDG_DATA_HOME: profile, XDG_CONFIG_HOME: profile,
  };
  // Run as root (as CI runs the tests), WebKit gives some of its threads real-time priority
  // (SCHED_RR: MiniBrowser's ReceiveQueue, the web process's EventDispatcher and scrolling
  // thread), which a user's browser does not get: RLIMIT_RTPRIO is 0, and RealtimeKit, where it
  // grants such a priority, caps the time a thread may take with it. Under the tests' input, on a
  // busy machine, MiniBrowser's ReceiveQueue has been seen to take up to 950 ms of a second of
  // its processor, which everything else there (the page's threads, the display server, the
  // tests) then waits for. The browser runs here as it runs for a user: without the privilege to
  // raise a thread's priority (CAP_SYS_NICE), where the tests hold it and may give it up
  // (CAP_SETPCAP, for the bounding set).
  const [command, ...prefix] = holdsCapabilities(CapSysNice, CapSetPcap)
    ? ['setpriv', '--inh-caps=-sys_nice', '--bounding-set=-sys_nice', '--', WebKitDriver]
    : [WebKitDriver];
  const driverProcess = spawn(command, [...prefix, `--port=${port}`, '--host=127.0.0.1'],
    { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let driverErrors = '';
  driverProcess.stderr.on('data', (data) => { driverErrors += data; });
  const server = `http://127.0.0.1:${port}`;
  for (let tries = 0; ; ++tries) {
    try {
      const response = await fetch(`${server}/status`);
      if (response.ok) break;
    } catch {
      if (tries > 100) throw new Error(`WebKitWebDriver did not start: ${driverErrors}`);
    }
    await new Promise((done) => setTimeout(done, 50));
  }
  const driver = await new Builder().usingServer(server).withCapabilities({
    browserName: 'MiniBrowser',
    'webkitgtk:browserOptions': { binary: Executables.webkit, args: ['--automation'] },
  }).build();
  // No script of the tests runs for minutes: one that has not returned after two has hung the
  // page. The driver's own script limit cannot end it (the web process that would has to run the
  // page's main thread for it), so the adapter stops waiting itself and says what the web process
  // was doing.
  await driver.manage().setTimeouts({ script: ScriptLimitMs, pageLoad: 60000 });
  // A session that the driver has lost ("session deleted because of page crash or hang": the
  // page's web process or MiniBrowser ended) fails its command with what became of the browser's
  // processes and the display, and the end of what the driver and the browser wrote (MiniBrowser
  // logs "WebProcess CRASHED" there).
  const browserProcesses = new Map(); // pid -> name, as last seen
  const noteProcesses = () => {
    for (const pid of descendants(driverProcess.pid)) {
      browserProcesses.set(pid, (readProc(`/proc/${pid}/comm`) ?? '?').trim());
    }
  };
  noteProcesses();
  const lostReport = () => {
    const alive = new Set(descendants(driverProcess.pid));
    const processes = [...browserProcesses].map(([pid, name]) =>
      `${name} ${pid} ${alive.has(pid) ? 'running' : 'gone'}`).join(', ');
    const x = display?.server;
    const xState = !x ? 'no display of its own'
      : x.exitCode === null && x.signalCode === null ? `Xvfb ${display.name} running`
        : `Xvfb ${display.name} ended (${x.exitCode ?? x.signalCode})`;
    return `browser: ${processes || 'no process seen'}; ${xState}; the driver's log ends: ` +
      `${driverErrors.slice(-1500) || '(empty)'}`;
  };
  const execute = driver.execute.bind(driver);
  driver.execute = async (...args) => {
    try {
      return await execute(...args);
    } catch (error) {
      if (error.name === 'NoSuchSessionError' && !error.lostReported) {
        error.lostReported = true;
        error.message += `\n${lostReport()}`;
      }
      throw error;
    }
  };
  for (const name of ['executeScript', 'executeAsyncScript']) {
    const run = driver[name].bind(driver);
    driver[name] = (...args) => {
      let timer;
      const limit = new Promise((resolve, reject) => {
        timer = setTimeout(() => processReport(driverProcess.pid).then((report) => {
          const error = new Error(`the page's script has not returned after ` +
            `${ScriptLimitMs / 1000} s (the page hangs):\n${report}`);
          error.pageHangs = true;
          reject(error);
        }), ScriptLimitMs);
      });
      return Promise.race([run(...args), limit]).finally(() => clearTimeout(timer));
    };
  }
  return {
    driver,
    noteProcesses,
    outers: new Map(), // viewport -> the window's outer size that gave it
    fitted: null, // the viewport the window has
    async quit() {
      // A page that hung keeps its web process spinning, and the driver waiting for it, after the
      // session has ended: the browser's processes are ended with it.
      const browserProcesses = descendants(driverProcess.pid);
      let timer;
      await Promise.race([driver.quit().catch(() => {}),
        new Promise((done) => { timer = setTimeout(done, 10000); })]);
      clearTimeout(timer);
      for (const pid of browserProcesses) {
        try { process.kill(Number(pid), 'SIGKILL'); } catch { /* ended already */ }
      }
      if (driverProcess.exitCode === null) {
        const ended = new Promise((done) => driverProcess.once('exit', done));
        driverProcess.kill();
        await ended;
      }
      // MiniBrowser's helper processes end after the driver and may still be writing their
      // caches (mesa_shader_cache) for a moment: removed once they have let go. A folder left in
      // the temporary directory is said, not a failure of the test.
      for (let tries = 1; ; ++tries) {
        try {
          rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
          break;
        } catch (error) {
          if (tries >= 10) {
            console.log(`webkit: ${profile} left behind (${error.code})`);
            break;
          }
          await new Promise((done) => setTimeout(done, 500));
        }
      }
    },
  };
}

async function launchWebKit() {
  if (!existsSync(Executables.webkit)) throw new Error(`no MiniBrowser at ${Executables.webkit}`);
  const sessions = new Map(); // device pixel ratio -> session
  const sessionFor = async (ratio) => {
    if (!sessions.has(ratio)) sessions.set(ratio, await webkitSession(ratio));
    return sessions.get(ratio);
  };
  const first = await sessionFor(1);
  const capabilities = await first.driver.getCapabilities();
  const version = `WebKitGTK ${capabilities.get('browserVersion')}`;
  return {
    name: 'webkit',
    version,
    async open({ url, viewport = { width: 1280, height: 800 }, ratio = 1, touch = false } = {}) {
      if (touch) throw new Error(lacks('touch', 'webkit'));
      const reason = lacksRatio(ratio, 'webkit');
      if (reason) throw new Error(reason);
      const session = await sessionFor(ratio);
      const { driver } = session;
      const size = `${viewport.width}x${viewport.height}`;
      // The window's outer size such that the page's viewport is the one asked for. MiniBrowser
      // resizes some time after setRect returns, so the viewport is read until it is the size
      // asked for or has held still for a while; only a settled size corrects the outer one.
      const innerSize = () => driver.executeScript('return [innerWidth, innerHeight]');
      const fits = (inner) => inner[0] === viewport.width && inner[1] === viewport.height;
      const settled = async () => {
        let last = await innerSize();
        for (let still = 0, polls = 0; !fits(last) && still < 5 && polls < 60; ++polls) {
          await new Promise((done) => setTimeout(done, 50));
          const inner = await innerSize();
          still = inner[0] === last[0] && inner[1] === last[1] ? still + 1 : 0;
          last = inner;
        }
        return last;
      };
      // The outer size found for a viewport is tried first the next time, and a window that
      // showed the last page at this viewport is left as it is. The viewport is checked once the
      // page has loaded; where it is not the one asked for, the outer size is found anew and the
      // page loaded once more.
      for (let load = 0; ; ++load) {
        if (session.fitted !== size) {
          await driver.get('about:blank');
          let outer = session.outers.get(size) ??
            { width: viewport.width, height: viewport.height };
          for (let tries = 0; tries < 6; ++tries) {
            await driver.manage().window().setRect({ x: 0, y: 0, ...outer });
            const inner = await settled();
            if (fits(inner)) break;
            outer = { width: outer.width + viewport.width - inner[0],
              height: outer.height + viewport.height - inner[1] };
          }
          session.outers.set(size, outer);
        }
        await driver.get(url);
        const inner = await innerSize();
        if (fits(inner)) {
          session.fitted = size;
          break;
        }
        session.fitted = null;
        session.outers.delete(size);
        if (load > 0) {
          throw new Error(`MiniBrowser's viewport is ${inner.join(' x ')}, not the ` +
            `${viewport.width} x ${viewport.height} asked for`);
        }
      }
      session.noteProcesses();
      return wrapSelenium(driver);
    },
    async close() {
      try {
        for (const session of sessions.values()) await session.quit();
      } finally {
        sessions.clear();
        stopDisplay();
      }
    },
  };
}

// The console's errors and warnings, gathered in the page: WebKitWebDriver reads no console. The
// wrappers are put in by every script the adapter runs in the page (a page loaded anew has none),
// so from the first one after a load on; what went wrong before that, uncaught errors and the
// module's error output, is in the page's own record (support.mjs reads it in every engine).
const ConsoleListener = `
  if (!window.velkaraConsole) {
    window.velkaraConsole = [];
    for (const kind of ['error', 'warn']) {
      const original = console[kind].bind(console);
      console[kind] = (...args) => {
        window.velkaraConsole.push('console ' + kind + ': ' + args.join(' '));
        original(...args);
      };
    }
  }`;

function wrapSelenium(driver) {
  // Every input's keys and buttons are let go after it, except while the pointer's button is
  // held on purpose (pointerDown until pointerUp).
  let holding = false;
  const perform = async (actions) => {
    await driver.execute(commandOf('actions', { actions }));
    if (!holding) await driver.execute(commandOf('clearActions', {}));
  };
  const mouse = (actions) => [{
    type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions,
  }];
  const pointer = (x, y, type = 'mouse') => [{
    type: 'pointer', id: type, parameters: { pointerType: type },
    actions: [
      { type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport', duration: 0 },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ],
  }];
  const page = {
    async evaluate(fn, ...args) {
      const script = `${ConsoleListener}
        const done = arguments[arguments.length - 1];
        Promise.resolve().then(() => (${callScript(fn)}).apply(null,
          Array.prototype.slice.call(arguments, 0, -1)))
          .then((value) => done({ value: value === undefined ? null : value }),
            (error) => done({ error: String(error && error.stack || error) }));`;
      const result = await driver.executeAsyncScript(script, ...args);
      if (result.error) throw new Error(result.error);
      return result.value;
    },
    evaluateSource: (source) => driver.executeScript(source),
    clickAt: (x, y) => perform(pointer(x, y)),
    async tapAt() {
      throw new Error(lacks('touch', 'webkit'));
    },
    moveTo: (x, y) => perform(mouse([
      { type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport' }])),
    async pointerDown(x, y) {
      holding = true;
      await perform(mouse([
        { type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport', duration: 0 },
        { type: 'pointerDown', button: 0 }]));
    },
    async pointerUp() {
      holding = false;
      await perform(mouse([{ type: 'pointerUp', button: 0 }]));
    },
    // `times` presses in one action sequence: one command to the driver, not one each.
    async press(key, times = 1) {
      const parts = key.split('+').map((k) => WebDriverKeys[k] || k);
      const modifiers = parts.slice(0, -1);
      const last = parts.at(-1);
      const actions = [...modifiers.map((value) => ({ type: 'keyDown', value })),
        ...Array.from({ length: times }, () => [{ type: 'keyDown', value: last },
          { type: 'keyUp', value: last }]).flat(),
        ...modifiers.reverse().map((value) => ({ type: 'keyUp', value }))];
      await perform([{ type: 'key', id: 'keyboard', actions }]);
    },
    async type(text) {
      const actions = [...text].flatMap((value) => [{ type: 'keyDown', value },
        { type: 'keyUp', value }]);
      await perform([{ type: 'key', id: 'keyboard', actions }]);
    },
    // The viewport as WebKitWebDriver takes it, in device pixels, cut to `clip` [CSS pixel].
    async screenshot(clip) {
      const png = Buffer.from(await driver.takeScreenshot(), 'base64');
      if (!clip) return png;
      const ratio = await driver.executeScript('return devicePixelRatio');
      return cropPng(png, clip, ratio);
    },
    problems: () => driver.executeScript(`${ConsoleListener}
      return window.velkaraConsole.slice();`),
    requests: () => driver.executeScript(`return (${resourceTiming})()`),
    async failedRequests() {
      throw new Error(lacks('failedRequests', 'webkit'));
    },
    async pendingRequests() {
      throw new Error(lacks('failedRequests', 'webkit'));
    },
    async installabilityErrors() {
      throw new Error(lacks('installability', 'webkit'));
    },
    async close() {
      await driver.get('about:blank');
    },
  };
  return page;
}

let CommandClass = null;
function commandOf(name, parameters) {
  const command = new CommandClass(name);
  for (const [key, value] of Object.entries(parameters)) command.setParameter(key, value);
  return command;
}

// --- PNG ---

import { deflateSync, inflateSync } from 'node:zlib';

// The pixels of a PNG as the drivers' screenshots are made: 8 bits per channel, RGB or RGBA, not
// interlaced. Returns { width, height, rgba } with 4 bytes per pixel.
export function decodePng(png) {
  const chunks = [];
  let width = 0;
  let height = 0;
  let channels = 0;
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('ascii', at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const [depth, colour, , , interlace] = data.subarray(8, 13);
      if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0) {
        throw new Error(`PNG of depth ${depth}, colour type ${colour}, interlace ${interlace}`);
      }
      channels = colour === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      chunks.push(data);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const above = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = above[i];
      const c = i >= channels ? above[i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = (line[i] + predicted) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let p = 0; p < width * height; ++p) {
    rows.copy(rgba, p * 4, p * channels, p * channels + 3);
    rgba[p * 4 + 3] = channels === 4 ? rows[p * channels + 3] : 255;
  }
  return { width, height, rgba };
}

const CrcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CrcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// An RGBA picture as PNG (8 bits per channel, no filter).
export function encodePng({ width, height, rgba }) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'ascii');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; ++y) {
    rgba.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// The rectangle `clip` [CSS pixel] of a screenshot taken at `ratio` device pixels per CSS pixel.
function cropPng(png, clip, ratio) {
  const whole = decodePng(png);
  const left = Math.round(clip.x * ratio);
  const top = Math.round(clip.y * ratio);
  const width = Math.min(Math.round(clip.width * ratio), whole.width - left);
  const height = Math.min(Math.round(clip.height * ratio), whole.height - top);
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    whole.rgba.copy(rgba, y * width * 4, ((top + y) * whole.width + left) * 4,
      ((top + y) * whole.width + left + width) * 4);
  }
  return encodePng({ width, height, rgba });
}

// --- Launch ---

// chromiumArgs: more switches for Chromium (a benchmark's, say); the other engines take none.
export async function launchEngine(engine = engineName, { chromiumArgs = [] } = {}) {
  if (engine === 'webkit') {
    ({ Command: CommandClass } = await import('selenium-webdriver/lib/command.js'));
    return launchWebKit();
  }
  return launchPuppeteer(engine, chromiumArgs);
}

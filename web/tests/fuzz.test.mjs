// Random input for a minute or more: clicks, taps, keys and typing on every control, in any order
// and at any time, with the run going, paused or reset. The page must never report an error or
// throw, and after every input the window must be in a state the desktop can be in.
//   VELKARA_WEB_FUZZ_SEED     replays a run (the seed is printed)
//   VELKARA_WEB_FUZZ_SECONDS  how long (at least 60 unless set)

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { engineName, lacks, launch, openPage } from './support.mjs';

const seed = Number(process.env.VELKARA_WEB_FUZZ_SEED || Math.floor(Math.random() * 2 ** 31));
const seconds = Number(process.env.VELKARA_WEB_FUZZ_SECONDS || 60);

// mulberry32: a small, well-mixed generator whose whole state is the seed.
function generator(s) {
  let a = s >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const Targets = ['Button1', 'Button3', 'Button4', 'Button2', 'Button5', 'Button7', 'Button6',
  'RadioButton1', 'RadioButton2', 'RadioButton3', 'RadioButton4', 'CheckBox1', 'CheckBox2',
  'ScrollBar1', 'Edit1', 'Edit2', 'PaintBox1', 'Image5'];
const Keys = ['Tab', 'Shift+Tab', 'Space', 'Enter', 'ArrowLeft', 'ArrowRight', 'ArrowUp',
  'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown', 'Escape', 'a', '7'];

// What must hold after every input (as the desktop's rules have it).
async function checkInvariants(page, log) {
  const s = await page.state();
  const where = `after: ${log.slice(-5).join(' | ')}`;
  const radios = await page.evaluate(() => ['RadioButton1', 'RadioButton2', 'RadioButton3',
    'RadioButton4'].map((id) => document.getElementById(id).checked));
  assert.equal(radios[0] !== radios[1], true, `one of ja/nein selected ${where}`);
  assert.equal(radios[2] !== radios[3], true, `one of the planes selected ${where}`);
  assert.ok(s.speed >= 1 && s.speed <= 100, `speed ${s.speed} ${where}`);
  if (s.ended) return s;
  assert.ok(s.pauseShown !== s.continueShown, `one of Pause/Weiter shown ${where}`);
  assert.equal(s.paused, s.continueShown, `"Weiter" shows exactly while paused ${where}`);
  const [day, month, year] = s.readouts.map(Number);
  assert.ok(day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 2022,
    `readouts ${s.readouts} ${where}`);
  return s;
}

describe('random input', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => browser?.close());

  test(`seed ${seed}, ${seconds} s`, { timeout: (seconds + 120) * 1000 }, async () => {
    console.log(`VELKARA_WEB_FUZZ_SEED=${seed}`);
    const random = generator(seed);
    const pick = (list) => list[Math.floor(random() * list.length)];
    const log = [];
    const endAt = Date.now() + seconds * 1000;
    let inputs = 0;
    let pages = 0;
    // Taps where the engine's driver sends touch input; elsewhere those turns are clicks.
    const touch = !lacks('touch');
    if (!touch) console.log(`${engineName}: taps left out: ${lacks('touch')}`);
    while (Date.now() < endAt) {
      const { page, problems, close } = await openPage(browser, { touch });
      ++pages;
      log.push('(page opened)');
      try {
        for (;;) {
          if (Date.now() >= endAt) break;
          const target = pick(Targets);
          const way = random();
          const selector = `#${target}`;
          const s = await page.state();
          if (s.ended) {
            log.push('(ended: a fresh page)');
            break;
          }
          // "Ende" ends the page: taken rarely, so that most of the time goes to the window.
          if (target === 'Button2' && random() < 0.8) continue;
          if (way < 0.3 || (way < 0.45 && !touch)) {
            log.push(`click ${target}`);
            if (await page.visible(selector)) await page.click(selector);
          } else if (way < 0.45) {
            log.push(`tap ${target}`);
            const box = await page.box(selector);
            if (box) await page.tapAt(box.x + random() * box.width, box.y + random() * box.height);
          } else if (way < 0.8) {
            const key = pick(Keys);
            log.push(`key ${key}`);
            await page.press(key);
          } else if (way < 0.9) {
            const speed = 1 + Math.floor(random() * 100);
            log.push(`speed ${speed}`);
            await page.fill('#ScrollBar1', speed);
          } else if (way < 0.95) {
            const ms = Math.floor(random() * 300);
            log.push(`wait ${ms} ms`);
            await page.wait(ms);
          } else {
            log.push('type into the hour field');
            await page.fill('#Edit1', `x${Math.floor(random() * 100)}`);
          }
          ++inputs;
          const after = await checkInvariants(page, log);
          if (after.paused && !after.ended) {
            const held = after.stepCount;
            await page.wait(20);
            assert.equal((await page.state()).stepCount, held,
              `no step while paused, after ${log.slice(-5).join(' | ')}`);
          }
          assert.deepEqual(await problems(), [], `after ${log.slice(-5).join(' | ')}`);
        }
      } catch (error) {
        // The page's failure is the one to report; closing a page that hangs fails as well.
        error.message += ` (inputs: ${log.slice(-8).join(' | ')})`;
        await close().catch((closing) => {
          error.message += `\n(closing the page then failed too: ${closing.name} ${closing.message})`;
        });
        throw error;
      }
      await close();
    }
    console.log(`${inputs} inputs on ${pages} pages`);
    assert.ok(inputs > 0);
  });
});

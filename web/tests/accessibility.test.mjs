// What assistive technology learns about the page: every control has the name and role it has in
// the desktop window, the descriptions the desktop gives, and axe-core finds no violation in any
// of the page's states. Roles and names are computed in the page by axe-core's own rules (the
// accessible name computation of WAI-ARIA), the same in every engine: not every engine's driver
// exposes the browser's accessibility tree.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { after, before, describe, test } from 'node:test';
import { launch, namedControls, withPage } from './support.mjs';

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

// id, role, accessible name: the committed table's, which the desktop's tests read too. The speed
// bar is a slider: the web's scroll bar role belongs to a bar that scrolls content.
const Named = namedControls().map(({ id, role, name }) => [id, role, name]);

// A word of each description, as the desktop's test checks them; umlauts included, so that a page
// read in the wrong character encoding shows here.
const Described = [
  ['Button1', 'Startet'],
  ['Button3', 'H\u00e4lt'],
  ['Button2', 'Beendet'],
  ['Button5', 'Einschlagpunkt'],
  ['Button7', 'Infoseite'],
  ['Button6', 'Schlie\u00dft'],
  ['RadioButton1', 'einblenden'],
  ['RadioButton4', '78 Grad'],
  ['CheckBox1', 'blauen Ring'],
  ['CheckBox2', 'roten Ring'],
  ['Edit1', 'Uhrzeit'],
  ['ScrollBar1', '0,004 Sekunden'],
  ['Image5', 'Umlaufdauer'],
  ['PaintBox1', 'roter Ring'],
];

async function injectAxe(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
    await page.driven.evaluateSource(axeSource);
  }
}

async function axe(page) {
  await injectAxe(page);
  return page.evaluate(async () => {
    const results = await window.axe.run(document);
    return results.violations.map((v) =>
      `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  });
}

// Every element shown to assistive technology with the given role and name, by id.
async function byRole(page, role, name) {
  await injectAxe(page);
  return page.evaluate((r, n) => {
    window.axe.setup(document);
    try {
      const { aria, dom, text } = window.axe.commons;
      return [...document.querySelectorAll('*')].filter((node) =>
        aria.getRole(node) === r && dom.isVisibleToScreenReaders(node) &&
        text.accessibleText(node).trim() === n).map((node) => node.id);
    } finally {
      window.axe.teardown();
    }
  }, role, name);
}

describe('accessibility', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => browser?.close());

  test('names and roles as in the desktop window', async () => {
    await withPage(browser, {}, async (page) => {
      await page.click('#Button6');
      await page.click('#Button1');
      await page.click('#Button3'); // "Weiter" shows
      await page.click('#Button7');
      // Shown now: all but the picture the view does not use and "Pause", whose place "Weiter"
      // has taken. Those two reach no assistive technology.
      const hidden = ['Image2', 'Button3'];
      for (const [id, role, name] of Named) {
        const shown = !hidden.includes(id);
        assert.deepEqual(await byRole(page, role, name), shown ? [id] : [],
          `${shown ? 'one' : 'no'} ${role} named "${name}"`);
      }
    });
  });

  test('descriptions', async () => {
    await withPage(browser, {}, async (page) => {
      for (const [id, word] of Described) {
        const description = await page.evaluate((i) =>
          (document.getElementById(i).getAttribute('aria-describedby') || '').split(' ')
            .map((ref) => document.getElementById(ref)?.textContent || '').join(' '), id);
        assert.ok(description.includes(word), `${id}: "${description}" says "${word}"`);
      }
    });
  });

  test('the view is described as the options show it', async () => {
    await withPage(browser, {}, async (page) => {
      const describe = () => page.evaluate(() => document.getElementById(
        document.getElementById('PaintBox1').getAttribute('aria-describedby')).textContent);
      await page.click('#Button6');
      // clicks, then a word the description says and one it does not
      for (const [clicks, says, not] of [
        [[], 'zweimal', 'gekippt'],
        [['RadioButton2'], 'ausgeblendet', 'eingeblendet'],
        [['RadioButton4'], '78 Grad gekippt', 'senkrecht'],
        [['CheckBox1'], 'Nur der rote Ring', 'zweimal'],
        [['CheckBox2'], 'Keiner der beiden', 'Nur der'],
        [['CheckBox1'], 'Nur der blaue Ring', 'roter'],
      ]) {
        for (const id of clicks) await page.click(`#${id}`);
        const text = await describe();
        assert.ok(text.includes(says), `"${text}" says "${says}"`);
        assert.ok(!text.includes(not), `"${text}" does not say "${not}"`);
      }
    });
  });

  // The page's states: at start (info panel over the window), the window itself, a paused run
  // ("Weiter" shown), and after "Ende".
  for (const [title, clicks] of [
    ['at start', []],
    ['the window', ['Button6']],
    ['a paused run', ['Button6', 'Button1', 'Button3']],
    ['ended', ['Button6', 'Button2']],
  ]) {
    test(`axe-core finds no violation: ${title}`, async () => {
      await withPage(browser, {}, async (page) => {
        for (const id of clicks) await page.click(`#${id}`);
        assert.deepEqual(await axe(page), []);
      });
    });
  }
});

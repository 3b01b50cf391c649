// What assistive technology learns about the page: every control has the name and role it has in
// the desktop window, the descriptions the desktop gives, and axe-core finds no violation in any
// of the page's states. Roles and names are computed in the page by axe-core's own rules (the
// accessible name computation of WAI-ARIA), the same in every engine: not every engine's driver
// exposes the browser's accessibility tree.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { after, before, describe, test } from 'node:test';
import { launch, withPage } from './support.mjs';

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

// id, role, accessible name; the desktop's names (window/Accessibility.cpp). The speed bar is a
// slider: the web's scroll bar role belongs to a bar that scrolls content.
const Named = [
  ['Panel1', 'group', 'Ansicht'],
  ['PaintBox1', 'img', 'Quorvath und Velkara'],
  ['Image1', 'img', 'Hintergrund mit Bahnkurven'],
  ['Image4', 'img', 'Hintergrund mit gekippten Bahnkurven'],
  ['Panel2', 'group', 'Steuerung'],
  ['Button1', 'button', 'Start'],
  ['Button3', 'button', 'Pause'],
  ['Button2', 'button', 'Ende'],
  ['Button5', 'button', 'Reset'],
  ['Panel3', 'group', 'Bahnkurve'],
  ['RadioButton1', 'radio', 'ja'],
  ['RadioButton2', 'radio', 'nein'],
  ['Edit2', 'textbox', 'Tag'],
  ['Edit3', 'textbox', 'Monat'],
  ['Edit4', 'textbox', 'Jahr'],
  ['ScrollBar1', 'slider', 'Simulationsgeschwindigkeit'],
  ['Panel4', 'group', 'Bahnebene'],
  ['RadioButton3', 'radio', 'nicht gekippt'],
  ['RadioButton4', 'radio', 'gekippt'],
  ['Panel5', 'group', 'Velkara'],
  ['CheckBox1', 'checkbox', 'vor dem 26.9.2022'],
  ['CheckBox2', 'checkbox', 'nach dem 26.9.2022'],
  ['Edit1', 'textbox', 'Stunde'],
  ['Button7', 'button', 'Info'],
  ['Panel6', 'group', 'Info'],
  ['Image5', 'img', 'Infoseite: \u201eCrashtest\u201c mit einem Asteroiden'],
  ['Button6', 'button', 'Simulation'],
];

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
      const rows = [...Named, ['Button4', 'button', 'Weiter']].filter(([id]) => id !== 'Button3');
      for (const [id, role, name] of rows) {
        assert.deepEqual(await byRole(page, role, name), [id], `one ${role} named "${name}"`);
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

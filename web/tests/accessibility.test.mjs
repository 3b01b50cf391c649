// What assistive technology learns about the page: every control has the name and role it has in
// the desktop window, the descriptions the desktop gives, and axe-core finds no violation in any
// of the page's states.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { after, before, describe, test } from 'node:test';
import { launch, openPage } from './support.mjs';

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

async function axe(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const results = await window.axe.run(document);
    return results.violations.map((v) =>
      `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  });
}

describe('accessibility', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => browser?.close());

  test('names and roles as in the desktop window', async () => {
    const { page, problems, context } = await openPage(browser);
    try {
      await page.getByRole('button', { name: 'Simulation' }).click();
      await page.getByRole('button', { name: 'Pause' }).click(); // "Weiter" shows
      await page.getByRole('button', { name: 'Info' }).click();
      const rows = [...Named, ['Button4', 'button', 'Weiter']].filter(([id]) => id !== 'Button3');
      for (const [id, role, name] of rows) {
        const found = page.getByRole(role, { name, exact: true, includeHidden: false });
        assert.equal(await found.count(), 1, `one ${role} named "${name}"`);
        assert.equal(await found.getAttribute('id'), id, `${role} "${name}"`);
      }
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('descriptions', async () => {
    const { page, problems, context } = await openPage(browser);
    try {
      for (const [id, word] of Described) {
        const description = await page.locator(`#${id}`).evaluate((node) =>
          (node.getAttribute('aria-describedby') || '').split(' ')
            .map((ref) => document.getElementById(ref)?.textContent || '').join(' '));
        assert.ok(description.includes(word), `${id}: "${description}" says "${word}"`);
      }
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('the view is described as the options show it', async () => {
    const { page, problems, context } = await openPage(browser);
    const describe = () => page.locator('#PaintBox1').evaluate((node) =>
      document.getElementById(node.getAttribute('aria-describedby')).textContent);
    try {
      await page.getByRole('button', { name: 'Simulation' }).click();
      // clicks, then a word the description says and one it does not
      for (const [clicks, says, not] of [
        [[], 'zweimal', 'gekippt'],
        [[['radio', 'nein']], 'ausgeblendet', 'eingeblendet'],
        [[['radio', 'gekippt']], '78 Grad gekippt', 'senkrecht'],
        [[['checkbox', 'vor dem 26.9.2022']], 'Nur der rote Ring', 'zweimal'],
        [[['checkbox', 'nach dem 26.9.2022']], 'Keiner der beiden', 'Nur der'],
        [[['checkbox', 'vor dem 26.9.2022']], 'Nur der blaue Ring', 'roter'],
      ]) {
        for (const [role, name] of clicks) {
          await page.getByRole(role, { name, exact: true }).click();
        }
        const text = await describe();
        assert.ok(text.includes(says), `"${text}" says "${says}"`);
        assert.ok(!text.includes(not), `"${text}" does not say "${not}"`);
      }
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  // The page's states: at start (info panel over the window), the window itself, a paused run
  // ("Weiter" shown), and after "Ende".
  for (const [title, steps] of [
    ['at start', []],
    ['the window', ['Simulation']],
    ['a paused run', ['Simulation', 'Start', 'Pause']],
    ['ended', ['Simulation', 'Ende']],
  ]) {
    test(`axe-core finds no violation: ${title}`, async () => {
      // The page's security policy admits only its own scripts; axe comes in past it.
      const { page, context } = await openPage(browser, { context: { bypassCSP: true } });
      try {
        for (const name of steps) await page.getByRole('button', { name, exact: true }).click();
        assert.deepEqual(await axe(page), []);
      } finally {
        await context.close();
      }
    });
  }
});

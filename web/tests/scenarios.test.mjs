// The scripted runs through the page's controls: each committed record of tests/results/scenario-*
// holds its commands ("C <step> press|set|speed|drag|release ..."); each is given through the
// control, by the driver's click, the pointer held on the speed bar's thumb, or the bar's input
// event, once the page's run has reached the step, with the page's own slices held so that the
// steps come exactly. After every command and every composition the replay reads what the page
// shows: the fields' values, the buttons shown, the options set, the speed bar, the view's
// description and the view's canvas pixels. The record must equal the committed one byte for byte,
// as the digest tool's replay on the shared run and the desktop window's must.

import { readdirSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { assertSameRecord, commandsOf, replay } from './replay.mjs';
import { launch, repoDir, withPage } from './support.mjs';

const resultsDir = resolve(repoDir, 'tests/results');
const Scenarios = readdirSync(resultsDir).filter((file) => /^scenario-.*\.txt$/.test(file));

describe('scripted runs through the page\'s controls', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => browser?.close());

  for (const file of Scenarios) {
    test(file, async () => {
      const expected = readFileSync(resolve(resultsDir, file), 'utf8');
      await withPage(browser, {}, async (page) => {
        assertSameRecord(await replay(page, commandsOf(expected)), expected);
      });
    });
  }
});

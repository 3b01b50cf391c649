// The random runs (model/RandomRuns.h) through the page's controls: the model's replay of each
// seed's commands, taken from the web core under node (VELKARA_CORE), gives the commands and the
// record; the page replays the commands through its controls (scenarios.test.mjs) and must record
// the same. VELKARA_RANDOM_SEEDS=<first>:<count> and VELKARA_RANDOM_COMMANDS=<n> run the long
// mode; the first run that differs fails with its seed.

import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { assertSameRecord, commandsOf, replay } from './replay.mjs';
import { launch, repoDir, withPage } from './support.mjs';

const [first, count] = (process.env.VELKARA_RANDOM_SEEDS || '1:2').split(':').map(Number);
const commandCount = Number(process.env.VELKARA_RANDOM_COMMANDS || 25);

async function loadCore() {
  const corePath = resolve(repoDir, process.env.VELKARA_CORE || 'build/web/web/velkara_core.js');
  const create = createRequire(import.meta.url)(corePath);
  const m = await create({ wasmBinary: readFileSync(corePath.replace(/\.js$/, '.wasm')) });
  m._vk_init();
  return (seed) => m.UTF8ToString(m._vk_random_record(seed, commandCount));
}

describe('random runs through the page\'s controls', () => {
  let browser;
  let modelRecord;
  before(async () => {
    browser = await launch();
    modelRecord = await loadCore();
  });
  after(async () => browser?.close());

  test(`${count} runs of ${commandCount} commands from seed ${first}`, async () => {
    for (let seed = first; seed < first + count; ++seed) {
      const expected = modelRecord(seed);
      await withPage(browser, {}, async (page) => {
        const record = await replay(page, commandsOf(expected));
        try {
          assertSameRecord(record, expected);
        } catch (error) {
          error.message = `seed ${seed} (velkara_run_digest --random ${seed} ${commandCount}): ` +
            error.message;
          throw error;
        }
      });
    }
    console.log(`${count} random runs of ${commandCount} commands from seed ${first}: as the model`);
  });
});

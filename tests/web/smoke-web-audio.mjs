// The page's sound in headless Chromium through playwright-core: no audio before the player has
// pressed a key (browsers allow none), then the game's effects started in Web Audio as keys act.
// Arguments: the page's address, and the build's folder of pictures and sound files to hold the
// page's to.
// PLOMEK_WEB_TOOLS is the folder playwright-core was installed into.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { launchOptions, sleep, startGame } from './web-page.mjs';

const { chromium } = createRequire(path.join(process.env.PLOMEK_WEB_TOOLS, 'tools.js'))('playwright-core');
const [url, dataDir] = process.argv.slice(2);

let failed = 0;
function check(ok, what) {
  console.log(`smoke-web-audio: ${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failed++;
}

(async () => {
  const browser = await chromium.launch(launchOptions);
  try {
    const page = await browser.newPage({ viewport: { width: 640, height: 480 } });
    await page.goto(url);
    await page.waitForFunction(() => window.PlomekCard && PlomekCard.up, null, { timeout: 30000 });
    const audio = () => page.evaluate(() => ({ state: PlomekAudio.state, started: PlomekAudio.started }));

    // The page waits on its card a while untouched: nothing is heard and nothing is asked for.
    await sleep(300);
    const before = await audio();
    check(before.state === 'none' && before.started === 0,
      `no audio before the first key (state ${before.state}, ${before.started} sounds)`);
    // The first key starts the game (and may wake the audio; the check below is for the moves).
    check(await startGame(page), 'a key starts the game');

    // The pictures and sounds the page's worker made are the build's files, byte for byte.
    const sameFiles = async (how) => {
      if (!dataDir) return;
      for (const [kind, ending, count] of [['picture', '.bmp', 4], ['sound', '.wav', 12]]) {
        const built = fs.readdirSync(dataDir).filter((f) => f.endsWith(ending)).sort();
        const made = await page.evaluate((names) => names.map((n) => {
          try { return Array.from(FS.readFile(n)); } catch (e) { return null; }
        }), built);
        const wrong = built.filter((n, i) => !made[i] || Buffer.compare(Buffer.from(made[i]), fs.readFileSync(path.join(dataDir, n))) !== 0);
        check(built.length === count && wrong.length === 0,
          `${how} the build's ${built.length} ${kind} files byte for byte${wrong.length ? ' (not: ' + wrong.join(' ') + ')' : ''}`);
      }
    };
    await sameFiles('the page made');

    // Right held: the first key starts the audio, the moves it makes are heard.
    await page.keyboard.down('ArrowRight');
    await sleep(400);
    await page.keyboard.up('ArrowRight');
    await page.waitForFunction(() => PlomekAudio.started > 0, null, { timeout: 5000 }).catch(() => {});
    const moved = await audio();
    check(moved.state === 'running', `the first key started the audio (state ${moved.state})`);
    check(moved.started >= 1, `the moves were heard (${moved.started} sounds started)`);

    // A turn is one more sound; first a step back from the wall the moves may have reached, where a
    // turn may not fit.
    await page.keyboard.down('ArrowLeft');
    await sleep(150);
    await page.keyboard.up('ArrowLeft');
    await sleep(100);
    const stepped = await audio();
    await page.keyboard.down('Space');
    await sleep(200);
    await page.keyboard.up('Space');
    await page.waitForFunction((n) => PlomekAudio.started > n, stepped.started, { timeout: 5000 }).catch(() => {});
    const turned = await audio();
    check(turned.started > stepped.started, `the turn was heard too (${turned.started} sounds in all)`);

    // The next visit takes them from the copy the worker kept, and they are the same.
    if (dataDir) {
      const kept = await page.evaluate(() => caches.open('plomek-sounds').then((c) => c.keys()).then((k) => k.length));
      await page.reload();
      check(await startGame(page), 'reloaded, a key starts the game');
      await sameFiles(`reloaded (${kept} kept), the page has`);
    }
  } finally {
    await browser.close();
  }
  process.exit(failed ? 1 : 0);
})().catch((e) => {
  console.log('smoke-web-audio: FAILED: ' + e.message);
  process.exit(1);
});

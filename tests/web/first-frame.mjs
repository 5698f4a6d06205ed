// How long plomek's page takes to its first frame against a page that only draws one 640 x 480
// frame into a canvas (canvas-floor.html), both from one server in one run: each loaded several
// times in a fresh browser context (an empty cache: cold), then once more in it (warm: the browser's
// cache, and for plomek its service worker). Prints the medians from the navigation's start to the
// first frame in the canvas and their ratio: figures, not a verdict, so it fails only where it could
// not measure. Arguments: the server's address (plomek's page at /index.html, the floor at
// /canvas-floor.html), how many loads of each. PLOMEK_WEB_TOOLS is where playwright-core is.
import { createRequire } from 'node:module';
import path from 'node:path';
import { launchOptions } from './web-page.mjs';

const { chromium } = createRequire(path.join(process.env.PLOMEK_WEB_TOOLS, 'tools.js'))('playwright-core');
const [base, runsArg] = process.argv.slice(2);
const runs = Math.max(1, Number(runsArg) || 5);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b), m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// The floor marks its frame as it draws it.
async function floorFrame(page) {
  await page.waitForFunction(() => window.firstFrameMs >= 0, null, { timeout: 30000, polling: 5 });
  return page.evaluate(() => ({ first: window.firstFrameMs }));
}

// plomek waits on its card for the player's first key before it draws: the key goes in as soon as
// the page can take it, before its scripts have come, so what is measured is the page, not the player.
async function plomekFrame(page) {
  await page.waitForFunction(() => document.readyState !== 'loading', null, { timeout: 30000, polling: 1 });
  await page.keyboard.press('KeyX');  // no key of the game's
  await page.waitForFunction(() => PlomekPage.firstFrameMs >= 0, null, { timeout: 30000, polling: 5 });
  return page.evaluate(() => ({ first: PlomekPage.firstFrameMs, opened: PlomekPage.openedMs }));
}

async function measure(browser, url, frame, offline) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    await page.goto(url, { waitUntil: 'commit' });
    const cold = await frame(page);
    if (offline) {
      // Warm is what a player coming back gets: the copy the service worker keeps.
      await page.waitForLoadState('load');
      await page.evaluate(() => Promise.race([navigator.serviceWorker.ready,
        new Promise((r) => setTimeout(r, 10000))]));
    }
    await page.goto(url, { waitUntil: 'commit' });
    const warm = await frame(page);
    return { cold, warm };
  } finally {
    await context.close();
  }
}

(async () => {
  const browser = await chromium.launch(launchOptions);
  const got = { floor: { cold: [], warm: [] }, plomek: { cold: [], warm: [], openedCold: [], openedWarm: [] } };
  try {
    // Taken in turns, so that whatever else the machine does falls on both alike.
    for (let r = 0; r < runs; r++) {
      const f = await measure(browser, base + '/canvas-floor.html', floorFrame, false);
      got.floor.cold.push(f.cold.first);
      got.floor.warm.push(f.warm.first);
      const p = await measure(browser, base + '/index.html', plomekFrame, true);
      got.plomek.cold.push(p.cold.first);
      got.plomek.warm.push(p.warm.first);
      got.plomek.openedCold.push(p.cold.opened);
      got.plomek.openedWarm.push(p.warm.opened);
    }
  } finally {
    await browser.close();
  }
  for (const cache of ['cold', 'warm']) {
    const p = median(got.plomek[cache]), f = median(got.floor[cache]);
    const opened = median(got.plomek[cache === 'cold' ? 'openedCold' : 'openedWarm']);
    console.log(`first frame, cache ${cache}, median of ${runs}: plomek ${p.toFixed(0)} ms (game ready at ` +
      `${opened.toFixed(0)}), canvas page ${f.toFixed(0)} ms: ${(p / f).toFixed(2)}x` +
      ` (plomek ${got.plomek[cache].map((x) => x.toFixed(0)).join(' ')}; canvas ${got.floor[cache].map((x) => x.toFixed(0)).join(' ')})`);
  }
})().catch((e) => {
  console.log('first-frame: could not measure: ' + e.message);
  process.exit(1);
});

// Replays in the browser: a game played until it is over, its Share button giving a #replay= link
// (through the clipboard, as a browser without navigator.share has it), the link opened in a fresh
// page playing to the same end picture; the same replay verified by the Linux program to the score
// the page showed; a replay recorded on Linux played by the page to the score Linux verifies; and a
// damaged link saying so on the page. scripts/smoke-web serves the page.
// Arguments: the server's address, build/plomek, a replay recorded on Linux, a folder to write in.
// PLOMEK_WEB_TOOLS is where playwright-core is.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { check, failed, keep, launchOptions, png, startGame } from './web-page.mjs';

const { chromium } = createRequire(path.join(process.env.PLOMEK_WEB_TOOLS, 'tools.js'))('playwright-core');
const [base, program, linuxReplay, work] = process.argv.slice(2);
const game = base + '/game/index.html';
const root = path.dirname(new URL(import.meta.url).pathname);

// The font's digits as the game draws them, from its own pictures of them.
const art = fs.readFileSync(path.join(root, '../../platform/font/font8x16.cpp'), 'utf8');
const digits = [];
for (let d = 0; d <= 9; d++) {
  const at = art.indexOf(`-- 0x3${d} ${d}\n`);
  digits.push(art.slice(at).split('\n').slice(1, 17).map((row) => row.trim()));
}

// The number drawn at (x, y) on the canvas, yellow ink, one 8 x 16 cell a digit; '' for none.
const numberAt = (page, x, y) => page.evaluate(([x, y, digits]) => {
  const d = document.getElementById('screen').getContext('2d').getImageData(x, y, 160, 16).data;
  let text = '';
  for (let cell = 0; cell < 20; cell++) {
    let found = -1;
    for (let k = 0; k <= 9 && found < 0; k++) {
      let same = true;
      for (let r = 0; r < 16 && same; r++)
        for (let c = 0; c < 8 && same; c++) {
          const i = (r * 160 + cell * 8 + c) * 4;
          const ink = d[i] > 200 && d[i + 1] > 200 && d[i + 2] < 80;
          same = ink === (digits[k][r][c] === '#');
        }
      if (same) found = k;
    }
    if (found < 0) break;
    text += found;
  }
  return text;
}, [x, y, digits]);

// Right of the left column and above the bottom line, where watching and playing differ.
const endArea = { x: 180, y: 0, width: 460, height: 430 };
const endPicture = (page) => page.evaluate((a) =>
  Array.from(document.getElementById('screen').getContext('2d').getImageData(a.x, a.y, a.width, a.height).data).join(),
  endArea);

// The whole canvas as a PNG, to be kept where a check fails.
const canvasPng = (page) => page.evaluate(() => document.getElementById('screen').toDataURL('image/png'))
  .then((url) => Buffer.from(url.replace(/^data:image\/png;base64,/, ''), 'base64'), () => null);

// Where two end pictures differ: the canvas rectangle, how many pixels, and the first few of them.
function differ(a, b) {
  if (!a || !b) return `no picture ${a ? 'played' : 'watched'}`;
  const p = a.split(','), q = b.split(',');
  let n = 0, x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
  const some = [];
  for (let i = 0; i < Math.min(p.length, q.length); i += 4) {
    if (p[i] === q[i] && p[i + 1] === q[i + 1] && p[i + 2] === q[i + 2] && p[i + 3] === q[i + 3]) continue;
    const x = endArea.x + (i / 4) % endArea.width, y = endArea.y + Math.floor(i / 4 / endArea.width);
    n++; x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
    if (some.length < 3) some.push(`(${x},${y}) ${p.slice(i, i + 4)} / ${q.slice(i, i + 4)}`);
  }
  return n ? `${x0},${y0}-${x1},${y1} (${n} pixels: ${some.join(', ')})` : 'none';
}

// The compared part of an end picture as a PNG.
const areaPng = (picture) => picture && png(endArea.width, endArea.height, Uint8Array.from(picture.split(','), Number));

// The page's start card waits for a first key, which only starts the game; then frames come.
async function framesCome(page) {
  const started = await startGame(page);
  await page.locator('#screen').focus().catch(() => {});
  return started;
}

async function newPage(browser) {
  const context = await browser.newContext({ viewport: { width: 800, height: 640 }, serviceWorkers: 'block' });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: base });
  const page = await context.newPage();
  return { context, page };
}

// Watches a link at 8x until the canvas shows `picture` (or, with none, its score slot stops changing).
async function watchLink(browser, url, picture) {
  const { context, page } = await newPage(browser);
  await page.goto(url);
  const started = await framesCome(page);
  await page.locator('#screen').focus().catch(() => {});
  for (let i = 0; i < 3; i++) {
    await page.keyboard.down('ArrowRight');
    await page.waitForTimeout(60);
    await page.keyboard.up('ArrowRight');
  }
  let same = false, score = '', last = '', steady = 0, seen = '';
  for (let i = 0; i < 240 && !same; i++) {
    await page.waitForTimeout(250);
    if (picture) same = (seen = await endPicture(page)) === picture;
    score = await numberAt(page, 30, 100);
    steady = score && score === last ? steady + 1 : 0;
    last = score;
    if (!picture && steady >= 12) break;
  }
  const address = page.url();
  const png = picture && !same ? await canvasPng(page) : null;
  await context.close();
  return { started, same, score, address, seen, png };
}

const browser = await chromium.launch(launchOptions);
try {
  // A game in the page, pushed up until it is over: the end picture offers Share.
  const { context, page } = await newPage(browser);
  await page.goto(game);
  check(await framesCome(page), 'the page plays');
  await page.locator('#screen').focus();
  await page.keyboard.down('ArrowUp');
  const offered = await page.waitForFunction(() => !document.querySelector('#intro .share').hidden, null,
    { timeout: 40000 }).then(() => true, () => false);
  await page.keyboard.up('ArrowUp');
  check(offered, 'a game over shows the Share button');
  await page.waitForTimeout(500);
  const played = await endPicture(page);
  const playedPng = await canvasPng(page);
  const score = await numberAt(page, 30, 100);
  await page.click('#intro .share');
  await page.waitForTimeout(300);
  const url = await page.evaluate(() => navigator.clipboard.readText()).catch(() => '');
  check(/#replay=[A-Za-z0-9_-]+$/.test(url) && url === await page.evaluate(() => PlomekShare.url()),
    `Share put a #replay= link to this game on the clipboard (${url.length} characters, score ${score})`);
  await context.close();

  // Opened in a fresh page: the same game to the same end, then a page that offers a new one.
  const watched = await watchLink(browser, url, played);
  const bytes = Buffer.from(url.replace(/^.*#replay=/, ''), 'base64url');
  check(watched.started && watched.same, 'the link, opened in a fresh page, plays to the game\'s own end picture' +
    (watched.same ? '' : `: ${watched.started ? '' : 'no frames came; '}they differ at ${differ(watched.seen, played)}, ` +
      `score ${watched.score} watched, ${score} played; the replay is ${bytes.length} bytes, seed ` +
      `${bytes.length >= 30 ? bytes.readUInt32LE(26) : '?'}${keep('replay-link', { 'played.png': playedPng,
        'watched.png': watched.png, 'played-compared.png': areaPng(played), 'watched-compared.png': areaPng(watched.seen),
        'game.replay': bytes })}`));
  check(!/#replay=/.test(watched.address), 'and the address loses the replay, so that "Play again" is a new game');

  // The browser's replay verified on Linux, to the score the page showed.
  const file = path.join(work, 'browser.replay');
  const b64 = url.replace(/^.*#replay=/, '').replace(/-/g, '+').replace(/_/g, '/');
  fs.writeFileSync(file, Buffer.from(b64, 'base64'));
  let line = '';
  try { line = execFileSync(program, ['--verify', file], { encoding: 'utf8' }).trim(); } catch (e) { line = String(e.stderr || e); }
  check(score !== '' && line.startsWith(`score ${score}, `) && /game over/.test(line),
    `the browser's replay verifies on Linux to the page's score: ${line}`);

  // A replay recorded on Linux, played by the page to the score Linux verifies.
  const linuxLine = execFileSync(program, ['--verify', linuxReplay], { encoding: 'utf8' }).trim();
  const linuxScore = /^score (\d+),/.exec(linuxLine)[1];
  const linuxUrl = game + '#replay=' + fs.readFileSync(linuxReplay).toString('base64url');
  const linux = await watchLink(browser, linuxUrl, null);
  check(linux.started && linux.score === linuxScore,
    `a Linux replay plays in the page to the score Linux verifies (${linux.score}; ${linuxLine})`);

  // A damaged link: one line on the page, not a game.
  const { context: c2, page: p2 } = await newPage(browser);
  await p2.goto(game + '#replay=' + url.replace(/^.*#replay=/, '').slice(0, 40));
  const said = await p2.waitForFunction(() => /no replay that plomek can play/.test(document.getElementById('note').textContent),
    null, { timeout: 20000 }).then(() => true, () => false);
  check(said, 'a link cut short says on the page that it holds no replay to play: ' +
    await p2.evaluate(() => document.getElementById('note').textContent));
  await c2.close();
} finally {
  await browser.close();
}
process.exit(failed() ? 1 : 0);

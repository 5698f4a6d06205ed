// What the checks of the web page share: back.bmp as the game reads it, where the rising piece is on
// the canvas, the score's digits, and checks that are counted.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let failures = 0;
export function check(ok, what) {
  console.log(`smoke-web: ${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failures++;
}
export const failed = () => failures;

// RGBA pixels, row by row, as a PNG file's bytes.
export function png(width, height, rgba) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8), tail = Buffer.alloc(4);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'ascii');
    tail.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc(height * (width * 4 + 1));
  for (let y = 0; y < height; y++) rows.set(rgba.subarray(y * width * 4, (y + 1) * width * 4), y * (width * 4 + 1) + 1);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// What tells why a check failed, as files (name: bytes) into a folder named for the check in
// PLOMEK_WEB_FAILED, which scripts/smoke-web keeps; the words to add to the check's line.
export function keep(what, files) {
  const root = process.env.PLOMEK_WEB_FAILED;
  if (!root) return '';
  const dir = path.join(root, what);
  fs.mkdirSync(dir, { recursive: true });
  const kept = [];
  for (const [name, bytes] of Object.entries(files)) {
    if (!bytes) continue;
    fs.writeFileSync(path.join(dir, name), bytes);
    kept.push(name);
  }
  return kept.length ? ` (${kept.join(', ')} kept in ${what}/)` : '';
}

// back.bmp as the game reads it: 8 bits with a colour table, or 24/32 bits; rows bottom-up or not.
export function readBmp(path) {
  const b = fs.readFileSync(path);
  const off = b.readUInt32LE(10), info = b.readUInt32LE(14), w = b.readInt32LE(18), h0 = b.readInt32LE(22);
  const bpp = b.readUInt16LE(28), h = Math.abs(h0), stride = ((w * bpp + 31) >> 5) * 4;
  return (x, y) => {
    const row = h0 > 0 ? h - 1 - y : y, p = off + row * stride;
    if (bpp === 8) { const e = 14 + info + b[p + x] * 4; return [b[e + 2], b[e + 1], b[e]]; }
    const q = p + x * (bpp / 8);
    return [b[q + 2], b[q + 1], b[q]];
  };
}

export const well = { left: 200, top: 70, right: 360, bottom: 326 };

// The empty well's pixels, R G B, row by row.
export function emptyWell(back) {
  const ref = [];
  for (let y = well.top; y < well.bottom; y++) for (let x = well.left; x < well.right; x++) ref.push(...back(x, y));
  return ref;
}

// Where the rising piece is: the middle of the well's pixels that are not the empty well's.
export const pieceOn = (page, ref) => page.evaluate(([well, ref]) => {
  const d = document.getElementById('screen').getContext('2d')
    .getImageData(well.left, well.top, well.right - well.left, well.bottom - well.top).data;
  let n = 0, sx = 0, sy = 0;
  for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {
    if (d[i] !== ref[j] || d[i + 1] !== ref[j + 1] || d[i + 2] !== ref[j + 2]) {
      const p = i / 4, w = well.right - well.left;
      n++; sx += p % w; sy += Math.floor(p / w);
    }
  }
  return n ? { n, x: sx / n, y: sy / n } : { n: 0, x: -1, y: -1 };
}, [well, ref]);

// The score's slot as it is drawn, to tell whether it changed.
export const scoreOn = (page) => page.evaluate(() =>
  Array.from(document.getElementById('screen').getContext('2d').getImageData(30, 100, 160, 16).data).join());

export const launchOptions = {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
};

// The page starts on a card that waits for the player: once it is up, a key (or with `touch` a tap
// on it) starts the game, and frames come. False, with the page's words, where none came.
export async function startGame(page, { touch = false, timeout = 30000 } = {}) {
  try {
    await page.waitForFunction(() => window.PlomekCard && PlomekCard.up, null, { timeout });
    if (touch) {
      const r = await page.evaluate(() => { const b = document.getElementById('card').getBoundingClientRect();
        return { x: b.left + b.width / 2, y: b.top + b.height / 2 }; });
      await page.touchscreen.tap(r.x, r.y);
    } else {
      await page.keyboard.press('Enter');
    }
    await page.waitForFunction(() => PlomekPage.frames > 10, null, { timeout: 10000 });
    return true;
  } catch (e) {
    return false;
  }
}

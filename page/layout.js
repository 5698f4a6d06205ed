// A phone's layout: the well large, the SCORE, NEXT and BEST boxes above it (upright) or beside it
// (on its side), the touch controls below or at the sides. Each is a region cut from the very frame
// the game presented to the page's canvas, so the game draws as it always has; each is scaled in
// whole device pixels where that loses little, else nearest-pixel, so it stays crisp. Tablets and
// desktops keep the whole picture, and so does a phone while an end picture shows (its table and
// its words are not where the well is).
var PlomekLayout = (function () {
  'use strict';

  var page = PlomekPage, canvas = page.canvas, root = document.documentElement;
  if (!canvas) return null;

  // x, y, width, height on the 640 x 480 picture.
  var WELL = [196, 66, 168, 264];  // the cells and the inner part of their frame
  var BOXES = [[22, 78, 96, 45], [26, 122, 134, 88], [22, 236, 96, 45]];  // SCORE, NEXT, BEST
  var BOX_ROW = [334, 88], BOX_COLUMN = [134, 186];  // the three side by side, or stacked, with gaps
  var GAP = 6, BOX_GAP = 4;
  // Rows of the playing picture that nothing is ever drawn over: an end picture differs there.
  var STILL = [[10, 470], [400, 470], [630, 470], [630, 10]];
  // The pause banner's band, which only it paints pure blue, well clear of its text.
  var BANNER = [[200, 178], [359, 178], [200, 218], [359, 218]];
  var BAND = [174, 48];  // its top and height

  var phone = document.createElement('div');
  phone.id = 'phone';
  var boxes = phone.appendChild(document.createElement('div'));
  boxes.id = 'boxes';
  var wellBox = phone.appendChild(document.createElement('div'));
  wellBox.id = 'wellbox';
  function region(parent, r) {
    var c = parent.appendChild(document.createElement('canvas'));
    c.width = r[2];
    c.height = r[3];
    return { canvas: c, g: c.getContext('2d', { alpha: false }), r: r };
  }
  var regions = BOXES.map(function (r) { return region(boxes, r); });
  var well = region(wellBox, WELL);
  regions.push(well);
  var banner = wellBox.appendChild(document.createElement('div'));
  banner.id = 'banner';
  banner.hidden = true;
  banner.textContent = 'PAUSED \u2014 tap Pause to play on';
  canvas.parentNode.appendChild(phone);

  // Over the whole picture on a touch screen: the pause banner and the end pictures' line of keys,
  // in the buttons' words.
  var view = canvas.parentNode;
  function over(id, text) {
    var d = view.appendChild(document.createElement('div'));
    d.id = id;
    d.className = 'over';
    d.hidden = true;
    d.textContent = text;
    return d;
  }
  var wholeBanner = over('wholebanner', 'PAUSED \u2014 tap Pause to play on');
  var endHint = over('endhint', 'New: new game');
  // The picture's KEYS panel, in the buttons' words.
  var keysPanel = over('keyspanel', '');
  [['\u25C0 \u25B6', 'move'], ['\u25B2', 'push up'], ['\u21BA \u21BB', 'turn'], ['New', 'new game'], ['Pause', 'pause']]
    .forEach(function (k) {
      var row = keysPanel.appendChild(document.createElement('div'));
      row.appendChild(document.createElement('b')).textContent = k[0];
      row.appendChild(document.createElement('span')).textContent = k[1];
    });
  var KEYS_PANEL = [392, 162, 228, 190];
  var HINT = [120, 366, 400, 50];   // where the end pictures name their keys
  var BAND_WHOLE = [186, 174, 188, 48];

  var still = null;  // the STILL pixels of the first frame
  var on = false, whole = false, paused = false, wellScale = 1;

  function pixel(rgba, width, p) {
    var at = rgba + (p[1] * width + p[0]) * 4;
    return HEAPU8[at] << 16 | HEAPU8[at + 1] << 8 | HEAPU8[at + 2];
  }

  // A scale for a region: whole device pixels when those keep at least 90 % of what fits.
  function snap(fits) {
    var ratio = window.devicePixelRatio || 1, device = fits * ratio, w = Math.floor(device);
    return (w >= 1 && w >= device * 0.9 ? w : device) / ratio;
  }
  function size(c, scale) {
    c.canvas.style.width = Math.floor(c.r[2] * scale * (window.devicePixelRatio || 1)) / (window.devicePixelRatio || 1) + 'px';
    c.canvas.style.height = Math.floor(c.r[3] * scale * (window.devicePixelRatio || 1)) / (window.devicePixelRatio || 1) + 'px';
  }

  function setMode(phoneNow, wholeNow) {
    if (phoneNow !== on) root.classList.toggle('phone', on = phoneNow);
    if (wholeNow !== whole) root.classList.toggle('whole', whole = wholeNow);
  }

  // Lays the regions out in the view; false where the whole picture is shown instead.
  function fit(view) {
    var touch = root.classList.contains('touch');
    setMode(touch && Math.min(innerWidth, innerHeight) < 600, ended);
    if (!on || whole) {
      setTimeout(words, 0);  // once the picture has its new size
      return false;
    }
    var w = view.clientWidth, h = view.clientHeight, b;
    if (h >= w) {
      b = snap(Math.min(1.25, (w - 16) / BOX_ROW[0], h * 0.14 / BOX_ROW[1]));
      wellScale = snap(Math.min((h - BOX_ROW[1] * b - GAP) / WELL[3], (w - 8) / WELL[2]));
    } else {
      wellScale = snap(Math.min(h / WELL[3], (w - GAP - BOX_COLUMN[0] * 0.5) / WELL[2]));
      b = snap(Math.max(0.5, Math.min(1.5, (w - GAP - WELL[2] * wellScale) / BOX_COLUMN[0], h / BOX_COLUMN[1])));
    }
    for (var i = 0; i < regions.length; i++) size(regions[i], regions[i] === well ? wellScale : b);
    banner.style.top = (BAND[0] - WELL[1]) * wellScale + 'px';
    banner.style.height = banner.style.lineHeight = BAND[1] * wellScale + 'px';
    banner.style.fontSize = fontFor(banner.textContent, WELL[2] * wellScale, BAND[1] * wellScale);
    return true;
  }

  // A line of text in a box, as large as fits its height and its width.
  function fontFor(text, width, height) {
    return Math.max(10, Math.floor(Math.min(height * 0.4, width / (text.length * 0.62)))) + 'px';
  }
  function place(d, r, lines) {
    var s = canvas.clientWidth / 640;
    d.style.left = canvas.offsetLeft + r[0] * s + 'px';
    d.style.top = canvas.offsetTop + r[1] * s + 'px';
    d.style.width = r[2] * s + 'px';
    d.style.height = r[3] * s + 'px';
    if (!lines) d.style.lineHeight = r[3] * s + 'px';
    d.style.fontSize = lines ? Math.max(10, Math.round(r[3] * s / (lines * 2))) + 'px' : fontFor(d.textContent, r[2] * s, r[3] * s);
  }
  // The words over the picture, for what it shows now.
  function words() {
    var touch = root.classList.contains('touch');
    banner.hidden = !(paused && on && !whole);
    var showWhole = touch && paused && (!on || whole) && !ended;
    var showHint = touch && ended;
    wholeBanner.hidden = !showWhole;
    endHint.hidden = !showHint;
    keysPanel.hidden = !(touch && (!on || whole) && !ended);
    if (showWhole) place(wholeBanner, BAND_WHOLE);
    if (showHint) place(endHint, HINT);
    if (!keysPanel.hidden) place(keysPanel, KEYS_PANEL, 6);
  }
  var ended = false;  // an end picture shows

  // After the page's canvas took rows [top, bottom) of the frame at rgba.
  function rows(rgba, width, height, top, bottom) {
    if (width !== 640 || height !== 480) return;
    var changed = false;
    if (top <= 470 && bottom > 470) {
      var now = STILL.map(function (p) { return pixel(rgba, width, p); }).join();
      if (still === null) {
        still = now;
        changed = true;  // the picture shows: the words over it are placed
      }
      if ((now !== still) !== ended) {
        ended = now !== still;
        changed = true;
        if (on) {
          setMode(on, ended);
          page.refit();
        }
      }
    }
    if (top < BAND[0] + BAND[1] && bottom > BAND[0]) {
      var blue = BANNER.every(function (p) { return pixel(rgba, width, p) === 0x0000FF; });
      if (blue !== paused) {
        paused = blue;
        changed = true;
      }
    }
    if (changed) words();
    if (!on || whole) return;
    for (var i = 0; i < regions.length; i++) {
      var r = regions[i].r;
      if (top < r[1] + r[3] && bottom > r[1]) regions[i].g.drawImage(canvas, r[0], r[1], r[2], r[3], 0, 0, r[2], r[3]);
    }
  }

  // Where the well is drawn on the page, for the page's checks.
  function wellRect() {
    var b = (on && !whole ? well.canvas : canvas).getBoundingClientRect();
    var s = on && !whole ? b.width / WELL[2] : b.width / 640, x0 = on && !whole ? WELL[0] : 0, y0 = on && !whole ? WELL[1] : 0;
    return { left: b.left + (200 - x0) * s, top: b.top + (70 - y0) * s, width: 160 * s, height: 256 * s };
  }

  var layout = { fit: fit, rows: rows, well: wellRect, get phone() { return on && !whole; } };
  page.layout = layout;
  page.refit();
  return layout;
})();

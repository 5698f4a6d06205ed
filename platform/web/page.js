// The page's half of the web backend: the canvas the frames go into, the keys and the activation the
// page hears, the message dialog and the word at the end. backend.cpp calls in here; nothing here
// calls the game, it only queues events and wakes the game's loop where it waits.
var PlomekPage = (function () {
  'use strict';

  var ACTIVATE = 0, DEACTIVATE = 1, CLOSE = 2, KEYDOWN = 3, KEYUP = 4;  // as backend.cpp has them

  // The virtual-key codes the desktop backend gives, by the key's place on the keyboard.
  var keys = {
    ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28,
    Space: 0x20, Escape: 0x1B, Enter: 0x0D, NumpadEnter: 0x0D, Tab: 0x09, Backspace: 0x08,
    ShiftLeft: 0x10, ShiftRight: 0x10, ControlLeft: 0x11, ControlRight: 0x11, AltLeft: 0x12, AltRight: 0x12,
    Digit0: 0x30, Numpad0: 0x60,
  };
  var i;
  for (i = 0; i < 26; i++) keys['Key' + String.fromCharCode(65 + i)] = 65 + i;
  for (i = 1; i <= 9; i++) { keys['Digit' + i] = 0x30 + i; keys['Numpad' + i] = 0x60 + i; }
  for (i = 1; i <= 12; i++) keys['F' + i] = 0x6F + i;

  var canvas = document.getElementById('screen');
  var context = canvas ? canvas.getContext('2d', { alpha: false }) : null;
  var note = document.getElementById('note');

  var queue = new Int32Array(256), head = 0, count = 0;
  var wakeEvent = null, wakeFrame = null, frameAsked = false;
  var opened = false, active = false, ended = false, swallowEnterUp = false, showing = false;
  var image = null, imagePtr = 0;
  var held = new Uint8Array(256);  // keys down as far as the page knows

  var page = {
    frames: 0,          // frames presented, for the page's checks
    firstFrameMs: -1,   // performance.now() at the first one
    messages: [],
  };

  function say(text, button) {
    if (!note) return;
    note.textContent = text;
    if (button) {
      var b = document.createElement('button');
      b.textContent = button;
      b.addEventListener('click', function () { location.reload(); });
      note.appendChild(document.createElement('br'));
      note.appendChild(b);
      b.focus();
    }
    note.hidden = !text;
  }

  function push(kind, vk) {
    if (count < queue.length) {
      queue[(head + count) % queue.length] = kind | (vk << 8);
      count++;
    }
    if (wakeEvent) { var w = wakeEvent; wakeEvent = null; w(); }
    // A hidden page gets no animation frames: a frame waiting for one would wait until it is back.
    if ((kind === DEACTIVATE || kind === CLOSE) && wakeFrame) { var f = wakeFrame; wakeFrame = null; f(); }
  }

  function updateActive() {
    var now = opened && !ended && document.visibilityState === 'visible' && document.hasFocus() &&
              document.activeElement === canvas;
    if (now === active) return;
    active = now;
    // Keys let go elsewhere never reach the page: they are let go here, as the desktop does.
    if (!active) for (var vk = 0; vk < held.length; vk++) if (held[vk]) { held[vk] = 0; push(KEYUP, vk); }
    push(active ? ACTIVATE : DEACTIVATE, 0);
    if (!ended) say(active || !opened ? '' : showing ? behindMessage() : 'Paused: click the game to play on.');
  }

  // Device pixels per game pixel: the largest whole number where that is 2 or more, and where only
  // 1 would fit, the largest scale that fits, so that a laptop's page is filled; ?scale=integer
  // keeps whole numbers whenever one fits.
  var view = document.getElementById('view') || document.body;
  var wholeOnly = new URLSearchParams(location.search).get('scale') === 'integer';
  function fit() {
    if (!canvas) return;
    var ratio = window.devicePixelRatio || 1;
    var fits = Math.min(view.clientWidth * ratio / canvas.width, view.clientHeight * ratio / canvas.height);
    var whole = Math.floor(fits);
    var scale = whole >= 2 || (wholeOnly && whole >= 1) ? whole : fits;
    canvas.style.width = (Math.floor(canvas.width * scale) / ratio) + 'px';
    canvas.style.height = (Math.floor(canvas.height * scale) / ratio) + 'px';
  }

  function onKey(e) {
    if (!opened || ended) return;
    var vk = keys[e.code] || 0;
    if (!vk) return;
    var down = e.type === 'keydown';
    // Alt+Enter belongs to the page, not the game: it never sees the Enter.
    if (vk === 0x0D && down && e.altKey) {
      e.preventDefault();
      if (!e.repeat) {
        if (document.fullscreenElement) document.exitFullscreen();
        else document.documentElement.requestFullscreen().catch(function () {});
      }
      swallowEnterUp = true;
      return;
    }
    if (vk === 0x0D && !down && swallowEnterUp) { swallowEnterUp = false; return; }
    // The game's keys do nothing else on the page (arrows and space would scroll it); Ctrl+R and the
    // like stay the browser's.
    var letter = vk >= 65 && vk <= 90;
    if (!letter || !(e.ctrlKey || e.metaKey || e.altKey)) {
      if (letter || (vk >= 0x25 && vk <= 0x28) || (vk >= 0x60 && vk <= 0x69) || vk === 0x20 || vk === 0x0D || vk === 0x1B)
        e.preventDefault();
    }
    held[vk] = down ? 1 : 0;
    push(down ? KEYDOWN : KEYUP, vk);
  }

  function onFrame() {
    frameAsked = false;
    if (wakeFrame) { var f = wakeFrame; wakeFrame = null; f(); }
  }

  if (canvas) {
    canvas.addEventListener('keydown', onKey);
    canvas.addEventListener('keyup', onKey);
    canvas.addEventListener('focus', updateActive);
    canvas.addEventListener('blur', updateActive);
    document.addEventListener('visibilitychange', updateActive);
    window.addEventListener('focus', updateActive);
    window.addEventListener('blur', updateActive);
    // Resizing, turning the phone and the controls coming or going all re-lay the picture.
    if (window.ResizeObserver) new ResizeObserver(fit).observe(view);
    else window.addEventListener('resize', fit);
    document.addEventListener('pointerdown', function (e) {
      if (opened && !ended && !(e.target.closest && e.target.closest('button, dialog, details, a'))) {
        e.preventDefault();
        canvas.focus();
      }
    });
    fit();
  }

  page.open = function (title) {
    if (!context) return false;
    document.title = title;
    opened = true;
    say('');
    canvas.hidden = false;
    canvas.focus();
    updateActive();
    return true;
  };

  page.close = function () {
    opened = false;
    updateActive();
    canvas.hidden = true;
  };

  page.icon = function (argb, width, height) {
    var c = document.createElement('canvas');
    c.width = width;
    c.height = height;
    var g = c.getContext('2d');
    var data = g.createImageData(width, height);
    var words = HEAPU32.subarray(argb >> 2, (argb >> 2) + width * height);
    for (var p = 0; p < words.length; p++) {
      var v = words[p];
      data.data[p * 4] = (v >>> 16) & 255;
      data.data[p * 4 + 1] = (v >>> 8) & 255;
      data.data[p * 4 + 2] = v & 255;
      data.data[p * 4 + 3] = v >>> 24;
    }
    g.putImageData(data, 0, 0);
    var link = document.querySelector('link[rel="icon"]') || document.head.appendChild(document.createElement('link'));
    link.rel = 'icon';
    link.href = c.toDataURL('image/png');
  };

  page.cursor = function (show) {
    if (canvas) canvas.style.cursor = show ? '' : 'none';
  };

  page.mode = function (width, height) {
    canvas.width = width;
    canvas.height = height;
    image = null;
    fit();
  };

  // Rows [top, bottom) of the picture at rgba (width x height, 4 bytes a pixel) go to the canvas.
  page.rows = function (rgba, width, height, top, bottom) {
    // The view is made again only when memory has grown (the old buffer is then gone) or moved.
    if (!image || image.data.buffer !== HEAPU8.buffer || imagePtr !== rgba || image.width !== width || image.height !== height) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
      imagePtr = rgba;
    }
    context.putImageData(image, 0, 0, 0, top, width, bottom - top);
  };

  page.nextFrame = function () {
    page.frames++;
    if (page.firstFrameMs < 0) page.firstFrameMs = performance.now();
    return new Promise(function (resolve) {
      wakeFrame = resolve;
      if (frameAsked) return;
      frameAsked = true;
      // A hidden page gets no animation frames; a slow pace then, never a spin.
      if (document.visibilityState === 'visible') requestAnimationFrame(onFrame);
      else setTimeout(onFrame, 100);
    });
  };

  page.poll = function () {
    if (count === 0) return -1;
    var e = queue[head];
    head = (head + 1) % queue.length;
    count--;
    return e;
  };

  page.waitEvent = function () {
    return new Promise(function (resolve) {
      if (count > 0) resolve();
      else wakeEvent = resolve;
    });
  };

  // Behind the message box the game is not paused but waiting for it: before its first frame that is
  // a start that failed, and the box says why.
  function behindMessage() {
    return page.frames > 0 ? '' : 'plomek could not start.';
  }

  page.message = function (text, caption) {
    page.messages.push(caption + ': ' + text);
    var dialog = document.getElementById('message');
    if (!dialog || !dialog.showModal) return Promise.resolve();
    dialog.querySelector('h1').textContent = caption;
    dialog.querySelector('p').textContent = text;
    showing = true;
    return new Promise(function (resolve) {
      dialog.addEventListener('close', function () { showing = false; resolve(); }, { once: true });
      dialog.showModal();
      dialog.querySelector('button').focus();
      if (!active && !ended) say(behindMessage());
    });
  };

  function end(text) {
    if (ended) return;
    ended = true;
    updateActive();
    if (canvas) { canvas.hidden = true; canvas.style.cursor = ''; }
    say(text, 'Play again');
  }

  Module['onExit'] = function () {
    end(page.frames > 0 ? 'The game has ended.' : 'plomek could not start.');
  };
  // main() first returns when the game first waits; the program ends when the game's WinMain does.
  Module['postRun'] = [].concat(Module['postRun'] || [], function () {
    if (!Asyncify.currData) return;
    Asyncify.whenDone().then(function (code) {
      try { exit(code); } catch (e) { if (!(e instanceof ExitStatus)) throw e; }  // exit unwinds by throwing
    });
  });
  Module['onAbort'] = function (what) {
    end('plomek stopped: ' + what);
  };

  return page;
})();

// The page's half of the web backend: the canvas the frames go into, the keys and the activation the
// page hears, the message dialog and the word at the end. backend.cpp calls in here; the page hands
// what it hears to backend.cpp's plomek_web_* functions, which queue it, and wakes the game's loop
// where it waits when they say so. What a key means is decided there, not here.
var PlomekPage = (function () {
  'use strict';

  var canvas = document.getElementById('screen');
  var context = canvas ? canvas.getContext('2d', { alpha: false }) : null;
  var note = document.getElementById('note');

  var wakeEvent = null, wakeFrame = null, frameAsked = false;
  var opened = false, active = false, ended = false, showing = false, held = false;
  var image = null, imagePtr = 0;

  var page = {
    canvas: canvas,     // where the frames go; layout.js cuts a phone's regions from it
    layout: null,
    frames: 0,          // frames presented, for the page's checks
    firstFrameMs: -1,   // performance.now() at the first one
    openedMs: -1,       // and when the game opened its window, ready to start
    messages: [],
    heard: [],          // the last keys handed to the game, as "vk down" or "vk up", for the page's checks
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

  function updateActive() {
    var now = opened && !held && !ended && document.visibilityState === 'visible' && document.hasFocus() &&
              document.activeElement === canvas;
    if (now === active) return;
    active = now;
    if (!ended) Module['_plomek_web_active'](active ? 1 : 0);
    if (!ended) say(active || !opened || held ? '' : showing ? behindMessage() : 'Paused: click the game to play on.');
  }

  // Until the player has started (card.js), the game is not given the player: it waits, asleep.
  page.holdStart = function (on) {
    held = on;
    updateActive();
  };

  // The picture's size in device pixels, by the game's one rule (plomek_web_fit): whole steps from
  // 2 on, and where only 1 would fit, the largest size that fits, so that a laptop's page is filled;
  // ?scale=integer keeps whole steps whenever one fits. Laid out while the game runs, whose side
  // holds the rule; the canvas is hidden before and after.
  var view = document.getElementById('view') || document.body;
  var wholeOnly = new URLSearchParams(location.search).get('scale') === 'integer';
  function fit() {
    if (!canvas) return;
    if (page.layout && page.layout.fit(view)) return;  // a phone's own layout (layout.js)
    if (!opened || ended) return;
    var ratio = window.devicePixelRatio || 1;
    var shown = Module['_plomek_web_fit'](Math.floor(view.clientWidth * ratio), Math.floor(view.clientHeight * ratio),
                                          canvas.width, canvas.height, wholeOnly ? 1 : 2);
    canvas.style.width = ((shown >>> 16) / ratio) + 'px';
    canvas.style.height = ((shown & 0xFFFF) / ratio) + 'px';
  }

  page.refit = function () { fit(); };

  function writeCode(code) {
    var at = Module['_plomek_web_code'](), n = Math.min(code.length, 31);
    for (var c = 0; c < n; c++) HEAPU8[at + c] = code.charCodeAt(c) & 0x7F;
    HEAPU8[at + n] = 0;
  }

  // The key's place on the keyboard goes to the game as it is; the game's side knows what it means.
  function onKey(e) {
    if (!opened || ended) return;
    if (e.type === 'keydown') showControls(false);  // a keyboard player
    writeCode(e.code || '');
    if (Module['_plomek_web_key'](e.type === 'keydown' ? 1 : 0, e.altKey ? 1 : 0, e.ctrlKey || e.metaKey ? 1 : 0,
                                  e.repeat ? 1 : 0))
      e.preventDefault();
  }

  // The on-screen controls: shown on a touch screen or once the page sees a touch, gone at a key.
  // Each button holds its key (data-key, the key's KeyboardEvent.code) while a finger is on it, so
  // that it repeats as the held key does; several fingers hold several at once.
  var root = document.documentElement;
  function showControls(on) {
    if (root.classList.contains('touch') !== on) root.classList.toggle('touch', on);
  }
  var fingers = {};  // pointerId: the button under it
  function fingersOn(button) {
    var n = 0;
    for (var id in fingers) if (fingers[id] === button) n++;
    return n;
  }
  function onControl(e) {
    var button = e.currentTarget;
    if (e.type === 'pointerdown') {
      e.preventDefault();  // no focus on the button, no mouse events after it
      if (!opened || ended || fingers[e.pointerId]) return;
      canvas.focus();
      fingers[e.pointerId] = button;
      try { button.setPointerCapture(e.pointerId); } catch (x) { /* the finger is already gone */ }
      if (fingersOn(button) > 1) return;
    } else {
      if (fingers[e.pointerId] !== button) return;
      delete fingers[e.pointerId];
      if (fingersOn(button) > 0) return;
    }
    var down = e.type === 'pointerdown';
    button.classList.toggle('held', down);
    writeCode(button.getAttribute('data-key') || '');
    Module['_plomek_web_button'](down ? 1 : 0);
  }
  // The settings' keys for the actions the buttons stand for, as the game reads them: a letter or
  // digit, F1 to F12, or a name. The moves go out on the keypad's 4, 6 and 8 and pause on Pause,
  // which keep their meaning whatever the settings say; the turns and New follow the settings.
  var NAMES = { space: 'Space', left: 'ArrowLeft', right: 'ArrowRight', up: 'ArrowUp', down: 'ArrowDown',
                enter: 'Enter', esc: 'Escape', escape: 'Escape', tab: 'Tab', backspace: 'Backspace', pause: 'Pause' };
  function codeOf(name) {
    if (/^[a-z]$/i.test(name)) return 'Key' + name.toUpperCase();
    if (/^[0-9]$/.test(name)) return 'Digit' + name;
    if (/^f([1-9]|1[0-2])$/i.test(name)) return name.toUpperCase();
    return NAMES[name.toLowerCase()] || '';
  }
  var ACTIONS = ['right', 'left', 'up', 'turn', 'turnback', 'new', 'slower', 'faster'];
  var DEFAULTS = { right: 'ArrowRight', left: 'ArrowLeft', up: 'ArrowUp', turn: 'Space', turnback: 'KeyA', new: 'KeyR',
                   slower: 'KeyJ', faster: 'KeyK' };
  var settings = null;
  function readSettings() {
    var got = { delay: 0, keys: {} }, text = '';
    try {
      text = FS.readFile(ENV['XDG_CONFIG_HOME'] + '/plomek/settings.ini', { encoding: 'utf8' });
    } catch (e) { /* none yet: the defaults */ }
    var section = '';
    text.split(/\r?\n/).forEach(function (line) {
      line = line.replace(/[;#].*$/, '').trim();
      var m = /^\[(.*)\]$/.exec(line);
      if (m) { section = m[1].trim().toLowerCase(); return; }
      m = /^([^=]+)=(.*)$/.exec(line);
      if (!m) return;
      var name = m[1].trim().toLowerCase(), value = m[2].trim();
      if (section === 'game' && name === 'delay' && /^[0-9]+$/.test(value)) got.delay = Number(value);
      if (section === 'keys' && ACTIONS.indexOf(name) >= 0 && codeOf(value)) got.keys[name] = codeOf(value);
    });
    // A key given to two actions keeps neither choice, as in the game.
    var chosen = {};
    for (var a in DEFAULTS) chosen[a] = got.keys[a] || DEFAULTS[a];
    for (var x in chosen) for (var y in chosen)
      if (x < y && chosen[x] === chosen[y]) { got.keys[x] = DEFAULTS[x]; got.keys[y] = DEFAULTS[y]; }
    for (var k in DEFAULTS) got.keys[k] = got.keys[k] || DEFAULTS[k];
    return got;
  }
  // Asked for by backend.cpp as the game opens its window: 0 the delay, else an action's key's code.
  page.setting = function (which) {
    if (!settings) {
      settings = readSettings();
      var buttons = { turn: 'Space', turnback: 'KeyA', new: 'KeyR' };
      for (var a in buttons) {
        var b = document.querySelector('.controls [data-action="' + a + '"]');
        if (b) b.setAttribute('data-key', settings.keys[a]);
      }
    }
    if (which === 0) return settings.delay;
    var code = settings.keys[ACTIONS[which - 1]];
    if (!code) return 0;
    writeCode(code);
    return 1;
  };

  var controls = document.querySelectorAll('.controls button[data-key]');
  for (var b = 0; b < controls.length; b++) {
    ['pointerdown', 'pointerup', 'pointercancel', 'lostpointercapture'].forEach(function (type) {
      controls[b].addEventListener(type, onControl);
    });
  }
  if (window.matchMedia && matchMedia('(pointer: coarse)').matches) showControls(true);
  document.addEventListener('pointerdown', function (e) { if (e.pointerType === 'touch') showControls(true); }, true);
  // No long-press menu over the game.
  document.addEventListener('contextmenu', function (e) { if (root.classList.contains('touch')) e.preventDefault(); });

  // The standard layout's d-pad up, down, left and right, A, B, Start, Back and Y, in the order of
  // the game's side (core/pads.h); the left stick is axes 0 and 1.
  var PAD_BUTTONS = [12, 13, 14, 15, 0, 1, 9, 8, 3];
  function axis(v) {
    return Math.max(-32768, Math.min(32767, Math.round((+v || 0) * 32767)));
  }
  // Browsers show no pad to the page before it is used, and say so when it is: until then there is
  // nothing to read.
  var padsShown = false;
  window.addEventListener('gamepadconnected', function () { padsShown = true; });
  // Once a frame: each pad's state into count entries of four words at state; false while no pad
  // has been shown.
  page.pads = function (state, count) {
    if (!padsShown) return false;
    var list = navigator.getGamepads ? navigator.getGamepads() || [] : [];
    var at = state >> 2;
    for (var i = 0; i < count; i++, at += 4) {
      var p = list[i], buttons = 0;
      var on = !!(p && p.connected !== false);
      if (on) {
        for (var c = 0; c < PAD_BUTTONS.length; c++) {
          var k = p.buttons && p.buttons[PAD_BUTTONS[c]];
          if (k && (k.pressed || k.value > 0.5)) buttons |= 1 << c;
        }
      }
      HEAP32[at] = on ? 1 : 0;
      HEAP32[at + 1] = buttons;
      HEAP32[at + 2] = on && p.axes ? axis(p.axes[0]) : 0;
      HEAP32[at + 3] = on && p.axes ? axis(p.axes[1]) : 0;
    }
    return true;
  };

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
    page.openedMs = performance.now();
    say('');
    canvas.hidden = false;
    fit();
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
    // Made into a PNG once the game has shown its first frame: the tab's icon can wait, the game not.
    setTimeout(function () {
      var link = document.querySelector('link[rel="icon"]') || document.head.appendChild(document.createElement('link'));
      link.rel = 'icon';
      link.href = c.toDataURL('image/png');
    }, 0);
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
    if (page.layout) page.layout.rows(rgba, width, height, top, bottom);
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

  // The game's side has queued an event; a frame waits no longer once the page is left.
  page.woken = function (frameToo) {
    if (wakeEvent) { var w = wakeEvent; wakeEvent = null; w(); }
    if (frameToo && wakeFrame) { var f = wakeFrame; wakeFrame = null; f(); }
  };

  page.keyHeard = function (vk, down) {
    page.heard.push(vk + (down ? ' down' : ' up'));
    if (page.heard.length > 64) page.heard.shift();
  };

  page.toggleFullscreen = function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(function () {});
  };

  // Called only with nothing queued; page.woken ends it.
  page.waitEvent = function () {
    return new Promise(function (resolve) { wakeEvent = resolve; });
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
    if (page.onMessage) page.onMessage();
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

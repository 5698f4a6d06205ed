// The card the page starts on: how to play on this device, and the game waiting for the player's
// first key, tap or pad button, so that nobody comes back to a game lost before they looked. That
// first press only starts it. The game itself starts at once as ever; it is only not given the
// player (it sleeps, as behind any other window) until then.
var PlomekCard = (function () {
  'use strict';

  var page = PlomekPage, root = document.documentElement;
  var card = null, up = false, padTimer = 0;

  var KEYS = [['← →', 'move the piece'], ['↑', 'push it up, for points'], ['Space, A', 'turn it'],
              ['P', 'pause'], ['R', 'new game'], ['Esc', 'quit']];
  var BUTTONS = [['◀ ▶', 'move the piece'], ['▲', 'push it up, for points'], ['↺ ↻', 'turn it'],
                 ['Pause', 'pause'], ['New', 'new game']];

  function fill() {
    var touch = root.classList.contains('touch');
    card.textContent = '';
    var h = card.appendChild(document.createElement('h2'));
    h.textContent = 'plomek';
    var p = card.appendChild(document.createElement('p'));
    p.textContent = 'The pieces rise: fill a row across the well and it goes.';
    var dl = card.appendChild(document.createElement('dl'));
    (touch ? BUTTONS : KEYS).forEach(function (k) {
      dl.appendChild(document.createElement('dt')).textContent = k[0];
      dl.appendChild(document.createElement('dd')).textContent = k[1];
    });
    if (!touch) {
      var hint = card.appendChild(document.createElement('p'));
      hint.textContent = 'Hold a key for a moment rather than tap it.';
    }
    var go = card.appendChild(document.createElement('p'));
    go.className = 'go';
    go.textContent = touch ? 'Tap to start' : 'Press any key to start';
  }

  function start(e) {
    if (!up) return;
    if (e) {
      e.preventDefault();
      e.stopPropagation();
    }
    up = false;
    card.hidden = true;
    if (padTimer) clearInterval(padTimer);
    padTimer = 0;
    page.holdStart(false);
  }

  // A pad is only seen once used; then any of its buttons starts the game.
  function watchPads() {
    if (!up || padTimer || !navigator.getGamepads) return;
    padTimer = setInterval(function () {
      var list = navigator.getGamepads() || [];
      for (var i = 0; i < list.length; i++) {
        var p = list[i];
        if (p && p.buttons && p.buttons.some(function (b) { return b && (b.pressed || b.value > 0.5); })) {
          start(null);
          return;
        }
      }
    }, 100);
  }

  // Shown when the game has opened its window, not before: a start that fails says so instead.
  function show() {
    if (!card) {
      card = document.createElement('div');
      card.id = 'card';
      card.setAttribute('role', 'dialog');
      card.setAttribute('aria-label', 'How to play');
      document.body.appendChild(card);
    }
    fill();
    card.hidden = false;
    up = true;
    watchPads();
  }

  page.holdStart(true);
  page.onOpen = show;
  // A message box (a start that failed) is the page's word now; its OK goes on from there.
  page.onMessage = function () { start(null); };
  document.addEventListener('keydown', function (e) {
    // Modifiers alone and the browser's own shortcuts are not a start.
    if (up && !/^(Shift|Control|Alt|Meta|OS)/.test(e.code) && !e.ctrlKey && !e.metaKey) start(e);
  }, true);
  document.addEventListener('pointerdown', function (e) { if (up) start(e); }, true);
  window.addEventListener('gamepadconnected', watchPads);
  return { get up() { return up; } };
})();

// The card the page starts on (index.html): how to play on this device, and the game waiting for
// the player's first key, tap or pad button, so that nobody comes back to a game lost before they
// looked. That first press only starts it, and may come before the game is ready. The game itself
// starts at once as ever; it is only not given the player (it sleeps, as behind any other window)
// until then.
var PlomekCard = (function () {
  'use strict';

  var page = PlomekPage, card = document.getElementById('card');
  var up = !!card && !card.hidden, padTimer = 0;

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

  if (up) {
    page.holdStart(true);
    document.addEventListener('keydown', function (e) {
      // Modifiers alone and the browser's own shortcuts are not a start.
      if (up && !/^(Shift|Control|Alt|Meta|OS)/.test(e.code) && !e.ctrlKey && !e.metaKey) start(e);
    }, true);
    document.addEventListener('pointerdown', function (e) { if (up) start(e); }, true);
    window.addEventListener('gamepadconnected', watchPads);
    // Pressed while the scripts were still coming (index.html).
    if (Module['startPressed']) start(null);
  }
  // A message box (a start that failed) is the page's word now.
  page.onMessage = function () { start(null); };
  return { get up() { return up; } };
})();

// Replays in links. The Share buttons put the last game's replay (the file the game keeps, as it
// stood at the game's end) into a link, #replay= and the file in base64url, through
// navigator.share where the browser has it and the clipboard otherwise. A page opened with such a
// link plays it back (the game's own --replay), then offers a new game. Nothing of the game knows.
var PlomekShare = (function () {
  'use strict';

  var LINK = '/replay-link.replay';
  var share = { link: false, lastError: '', shared: '' };
  var note = document.getElementById('note');

  function lastReplay() {
    return ENV['XDG_DATA_HOME'] + '/plomek/replays/last.replay';
  }

  function toBase64Url(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(text) {
    var plain = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    var bytes = new Uint8Array(plain.length);
    for (var i = 0; i < plain.length; i++) bytes[i] = plain.charCodeAt(i);
    return bytes;
  }

  // A link: its replay goes to the game as a file and the address loses it at once, so that the
  // page's own "Play again" (a reload) is a new game.
  var m = /^#replay=([A-Za-z0-9_-]*)$/.exec(location.hash);
  if (m) {
    share.link = true;
    var bytes = new Uint8Array(0);
    try { bytes = fromBase64Url(m[1]); } catch (e) { /* the game says what it lacks */ }
    history.replaceState(null, '', location.pathname + location.search);
    Module['arguments'] = ['--replay', LINK];
    Module['preRun'] = [].concat(Module['preRun'] || [], function () { FS.writeFile(LINK, bytes); });
    // The game's one line about a replay it cannot play goes on the page.
    var printErr = Module['printErr'];
    Module['printErr'] = function (text) {
      share.lastError = String(text);
      if (printErr) printErr(text); else console.warn(text);
    };
    var onExit = Module['onExit'];
    Module['onExit'] = function (code) {
      if (onExit) onExit(code);
      if (code === 2 && note && note.firstChild) {
        note.firstChild.textContent = 'This link holds no replay that plomek can play (' +
          share.lastError.replace(/^plomek: [^:]*: (not a replay to play: )?/, '') + ').';
      }
    };
  }

  function buttons() { return document.querySelectorAll('.share'); }

  function update() {
    var there = false;
    try { there = FS.stat(lastReplay()).size > 0; } catch (e) { /* none kept yet */ }
    buttons().forEach(function (b) { b.hidden = !there || share.link; });
  }

  function say(text) {
    if (!note) return;
    note.textContent = text;
    note.hidden = false;
    setTimeout(function () { if (note.textContent === text) note.hidden = true; }, 4000);
  }

  share.url = function () {
    var bytes = FS.readFile(lastReplay());
    return location.origin + location.pathname + '#replay=' + toBase64Url(bytes);
  };

  function onShare(e) {
    e.preventDefault();
    var url;
    try { url = share.url(); } catch (err) { say('No game is kept yet to share.'); return; }
    share.shared = url;
    if (navigator.share) {
      navigator.share({ title: 'plomek', text: 'A game of plomek', url: url }).catch(function () {});
    } else if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(url).then(function () { say('The link to this game is copied.'); },
                                              function () { say(url); });
    } else {
      say(url);
    }
    // Back to the game: a button must not keep the keys.
    var canvas = document.getElementById('screen');
    if (canvas) canvas.focus();
  }

  buttons().forEach(function (b) { b.addEventListener('click', onShare); });
  // The game's files come in before it starts, and change as games end.
  Module['postRun'] = [].concat(Module['postRun'] || [], update);
  if (typeof PlomekStorage !== 'undefined') {
    var sync = PlomekStorage.sync;
    PlomekStorage.sync = function () { sync.apply(this, arguments); update(); };
  }

  return share;
})();

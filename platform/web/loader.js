// The page before the game runs: loading has to end, with the game or with a word on what could not
// be loaded and a way to try again; and once the page has loaded, the service worker that keeps a
// copy of it for playing offline.
var Module = typeof Module !== 'undefined' ? Module : {};

(function () {
  'use strict';

  var FILES = ['plomek-data.js', 'plomek.js', 'plomek.data', 'plomek.wasm'];
  var started = false, failed = false;

  // 10 s in which nothing more arrived, or 20 s in all unless bytes are still coming in (a slow line
  // is not a stalled one); ?timeout=<seconds> sets the whole (for checks).
  var whole = 20, still = 10;
  var asked = Number(new URLSearchParams(location.search).get('timeout'));
  if (asked >= 1 && asked <= 600) { whole = asked; still = Math.min(still, asked); }

  function fail(text) {
    if (started || failed) return;
    failed = true;
    var note = document.getElementById('note');
    if (!note) return;
    note.textContent = text;
    note.appendChild(document.createElement('br'));
    var again = document.createElement('button');
    again.textContent = 'Try again';
    again.addEventListener('click', function () { location.reload(); });
    note.appendChild(again);
    note.hidden = false;
    again.focus();
  }

  // What has arrived so far: the files done and the bytes of the pictures' package.
  function arrived() {
    var done = performance.getEntriesByType('resource').map(function (e) {
      return e.name.replace(/[?#].*$/, '').replace(/^.*\//, '');
    });
    var bytes = 0, d = Module.dataFileDownloads || {};
    for (var url in d) bytes += d[url].loaded || 0;
    return { missing: FILES.filter(function (f) { return done.indexOf(f) < 0; }), bytes: bytes };
  }

  var begun = performance.now(), lastChange = begun, last = '';
  function watch() {
    if (started || failed) return;
    var now = performance.now(), a = arrived(), seen = a.missing.join() + ' ' + a.bytes;
    if (seen !== last) { last = seen; lastChange = now; }
    if (now - lastChange >= still * 1000 || (now - begun >= whole * 1000 && now - lastChange >= 1000)) {
      var what = a.missing.length ? a.missing.join(' and ') : 'the game';
      fail('plomek could not load ' + what + ': the server did not send it in time.');
      return;
    }
    setTimeout(watch, 250);
  }
  setTimeout(watch, 250);

  Module.onRuntimeInitialized = function () { started = true; };

  // A package or program that cannot be fetched leaves the page saying why, not loading forever.
  addEventListener('error', function (e) {
    var note = document.getElementById('note');
    var file = e.target && e.target !== window && (e.target.src || e.target.href);
    if (note && /^Loading/.test(note.textContent))
      fail('plomek could not load' + (file ? ' ' + file.replace(/^.*\//, '') : '') + ': ' + (e.message || 'the server did not send it.'));
  }, true);

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function () { /* plays online only */ });
    });
  }
})();

// The page's own service worker: every file of this build in one cache named after the build, so
// that after one visit the game starts without the network. A new build has a new name; once it is
// installed the old cache goes.
'use strict';

var CACHE = 'plomek-@PLOMEK_BUILD@';
var FILES = [@PLOMEK_FILES@];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Past the browser's own cache, so that a new build never keeps an old file.
    return cache.addAll(FILES.map(function (f) { return new Request(f, { cache: 'reload' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

// The sounds the page made (sounds-worker.js) keep their own cache, one build's alone.
self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('plomek-') === 0 && n !== CACHE && n !== 'plomek-sounds'; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  // Every page in this folder is the game, whatever its query (?scale=integer).
  var key = request.mode === 'navigate' ? 'index.html' : request;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(key, { ignoreSearch: true });
  }).then(function (hit) { return hit || fetch(request); }));
});

// Once the page has loaded, the service worker that keeps a copy of it for playing offline. The
// load watch is in index.html itself: it has to run whichever file does not come.
(function () {
  'use strict';
  function register() {
    navigator.serviceWorker.register('sw.js').catch(function () { /* plays online only */ });
  }
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    if (document.readyState === 'complete') register();
    else addEventListener('load', register);
  }
})();

// The worker that makes the game's pictures and sounds while the rest of the page arrives (index.html
// starts it, platform/web/sounds.js writes what it hands back): it fetches and runs plomek-sounds.wasm,
// the art tool's generator alone, entirely off the page's own thread, which is busy with the program.
// What it made is kept in the browser's cache for the next visit, under the program's own version
// (its ETag or date), so that a visit after the first takes it from there instead of making it
// again; a new build's replaces it.
'use strict';

var KEPT = 'plomek-sounds';

function make(response) {
  // As emscripten does for the program: from the bytes where the server does not say it is wasm.
  var copy = response.clone();
  var compiled = WebAssembly.compileStreaming ? WebAssembly.compileStreaming(response).catch(function () {
    return copy.arrayBuffer().then(WebAssembly.compile);
  }) : copy.arrayBuffer().then(WebAssembly.compile);
  return compiled.then(function (module) {
    // It calls out only to end on a fault, and to say its memory grew: nothing to do for either.
    var imports = {};
    WebAssembly.Module.imports(module).forEach(function (i) {
      (imports[i.module] = imports[i.module] || {})[i.name] = function () {};
    });
    return WebAssembly.instantiate(module, imports);
  }).then(function (instance) {
    var x = instance.exports;
    x._initialize();
    var at = x.plomek_art_make();
    return new Uint8Array(x.memory.buffer, at, x.plomek_art_size()).slice();
  });
}

// Never a reason not to play: a browser that keeps nothing makes them each time.
function keptCache() {
  try {
    return self.caches ? caches.open(KEPT).catch(function () { return null; }) : Promise.resolve(null);
  } catch (e) {
    return Promise.resolve(null);
  }
}

// The kept pack is looked up while the program is still being fetched, for its version to be
// compared with the program's once that has come.
var cache = keptCache();
var kept = cache.then(function (c) {
  return c && c.keys().then(function (keys) {
    return keys.length && c.match(keys[0]).then(function (r) { return r && { url: keys[0].url, response: r }; });
  });
}).catch(function () { return null; });

fetch('plomek-sounds.wasm').then(function (response) {
  if (!response.ok) throw new Error('plomek-sounds.wasm: ' + response.status);
  var version = response.headers.get('ETag') || response.headers.get('Last-Modified');
  var key = version ? 'plomek-sounds.pack?' + encodeURIComponent(version) : '';
  return Promise.all([cache, kept]).then(function (both) {
    var c = both[0], hit = both[1];
    if (hit && key && hit.url.slice(-key.length) === key)
      return hit.response.arrayBuffer().then(function (b) { return new Uint8Array(b); });
    return make(response).then(function (pack) {
      // One build's alone: another's goes. A copy, as the pack itself is handed over at once.
      if (c && key) {
        var copy = pack.slice();
        c.keys().then(function (old) {
          return Promise.all(old.map(function (r) { return c.delete(r); }));
        }).then(function () { return c.put(key, new Response(copy)); }).catch(function () {});
      }
      return pack;
    });
  });
}).then(function (pack) {
  postMessage(pack, [pack.buffer]);
}).catch(function (e) {
  postMessage(String(e && e.message || e));
});

// The worker that makes the game's sounds while the rest of the page arrives (index.html starts it,
// platform/web/sounds.js writes what it hands back): it fetches and runs plomek-sounds.wasm, the
// art tool's generator alone, entirely off the page's own thread, which is busy with the program.
'use strict';

var made = WebAssembly.compileStreaming
  ? WebAssembly.compileStreaming(fetch('plomek-sounds.wasm')).catch(whole)
  : whole();

// As emscripten does for the program: from the bytes where the server does not say it is wasm.
function whole() {
  return fetch('plomek-sounds.wasm').then(function (r) {
    if (!r.ok) throw new Error('plomek-sounds.wasm: ' + r.status);
    return r.arrayBuffer();
  }).then(WebAssembly.compile);
}

made.then(function (module) {
  // It calls out only to end on a fault, and to say its memory grew: nothing to do for either.
  var imports = {};
  WebAssembly.Module.imports(module).forEach(function (i) {
    (imports[i.module] = imports[i.module] || {})[i.name] = function () {};
  });
  return WebAssembly.instantiate(module, imports);
}).then(function (instance) {
  var x = instance.exports;
  x._initialize();
  var at = x.plomek_sounds_make();
  var pack = new Uint8Array(x.memory.buffer, at, x.plomek_sounds_size()).slice();
  postMessage(pack, [pack.buffer]);
}).catch(function (e) {
  postMessage(String(e && e.message || e));
});

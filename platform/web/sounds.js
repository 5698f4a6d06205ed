// The game's pictures and sound files, made by plomek-sounds.wasm in a worker while the program was
// on its way (index.html starts it, page/sounds-worker.js): written into the working folder before
// the game starts, which reads them there as it would read them from disk. Without them the game
// says which picture it misses, as with files missing on the desktop.
(function () {
  'use strict';

  // One file after another: the length of its name, the name, its size (little-endian) and its bytes.
  function writeFiles(pack) {
    for (var at = 0; at < pack.length;) {
      var length = pack[at++];
      var name = String.fromCharCode.apply(null, pack.subarray(at, at + length));
      at += length;
      var size = (pack[at] | pack[at + 1] << 8 | pack[at + 2] << 16 | pack[at + 3] << 24) >>> 0;
      at += 4;
      if (!/^[a-z0-9]+\.(bmp|wav)$/.test(name) || at + size > pack.length) throw new Error('a damaged pack');
      FS.writeFile(name, pack.subarray(at, at + size));
      at += size;
    }
  }

  function without(e) {
    console.warn('plomek: the pictures and sounds were not made: ' + (e && e.message || e));
  }

  // The game waits for them; they are written once the program's memory is there, which the
  // folder's files are kept in, and may be after they came.
  var pack = null;
  Module['preInit'] = [].concat(Module['preInit'] || [], function () {
    var made = Module['sounds'];
    if (!made) return;
    addRunDependency('plomek-sounds');
    made.then(function (got) {
      if (!(got instanceof Uint8Array)) throw new Error(got || 'they could not be made');
      pack = got;
    }).catch(without).then(function () {
      removeRunDependency('plomek-sounds');
    });
  });
  Module['preRun'] = [].concat(Module['preRun'] || [], function () {
    try {
      if (pack) writeFiles(pack);
    } catch (e) {
      without(e);
    }
    pack = null;
  });
})();

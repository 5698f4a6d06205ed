// The page's saved files: the best scores and the settings live in a folder kept in the browser's
// own storage (IndexedDB), so they survive a reload. It is read in before the game starts, and
// saved back whenever the game has written, renamed or removed a file (backend.cpp says so).
var PlomekStorage = (function () {
  'use strict';

  var root = '/plomek';
  var saving = false, again = false;

  function save() {
    if (saving) {
      again = true;  // one more pass once this one is done, so no change is missed
      return;
    }
    saving = true;
    FS.syncfs(false, function (err) {
      saving = false;
      if (err) console.warn('plomek: the scores and settings could not be saved: ' + err);
      if (again) {
        again = false;
        save();
      }
    });
  }

  // Read in while the program and the pictures are still on their way, not after them.
  Module['preInit'] = [].concat(Module['preInit'] || [], function () {
    // The game finds its folders where the XDG rules put them.
    ENV['XDG_DATA_HOME'] = root + '/data';
    ENV['XDG_CONFIG_HOME'] = root + '/config';
    FS.mkdir(root);
    try {
      FS.mount(IDBFS, {}, root);
    } catch (e) {
      // Without the browser's storage the game plays on, keeping nothing past the page.
      console.warn('plomek: no storage for scores and settings: ' + e);
      return;
    }
    addRunDependency('plomek-storage');
    FS.syncfs(true, function (err) {
      if (err) console.warn('plomek: the saved scores and settings could not be read: ' + err);
      removeRunDependency('plomek-storage');
    });
  });

  return { sync: save, root: root };
})();

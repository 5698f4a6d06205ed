// The page's saved files: the best scores and the settings live in a folder kept in the browser's
// own storage (IndexedDB), so they survive a reload. It is read in before the game starts, and
// saved back whenever the game has written, renamed or removed a file (backend.cpp says so).
var PlomekStorage = (function () {
  'use strict';

  var root = '/plomek';
  var kept = false, saving = false, again = false;

  function save() {
    if (!kept) return;
    if (saving) {
      again = true;  // one more pass once this one is done, so no change is missed
      return;
    }
    saving = true;
    var done = function (err) {
      saving = false;
      if (err) console.warn('plomek: the scores and settings could not be saved: ' + err);
      if (again) {
        again = false;
        save();
      }
    };
    // Called from the game's own frame: nothing thrown here may reach it.
    try {
      FS.syncfs(false, done);
    } catch (e) {
      done(e);
    }
  }

  // A browser without it (some private windows, some embedded views): the game plays on, keeping
  // nothing past the page, and says so once.
  function storageThere() {
    try {
      return !!window.indexedDB;
    } catch (e) {
      return false;
    }
  }

  function sayNotKept(why) {
    console.warn('plomek: scores and settings are not kept in this browser: ' + why);
    var intro = document.getElementById('intro');
    if (!intro) return;
    var note = intro.appendChild(document.createElement('span'));
    note.id = 'kept';
    note.textContent = 'Scores and settings are not kept in this browser.';
  }

  // A record whose time is not a date (written by something else, or damaged) is never read in,
  // and the next save writes over it or takes it away, so one bad record cannot stop the rest.
  function tolerateDamage() {
    var reconcile = IDBFS.reconcile, told = false;
    IDBFS.reconcile = function (src, dst, callback) {
      var remote = src.type === 'remote' ? src : dst;
      for (var path in remote.entries) {
        var t = remote.entries[path].timestamp;
        if (t instanceof Date && !isNaN(t.getTime())) continue;
        if (!told) console.warn('plomek: a damaged record of the kept files was left out: ' + path);
        told = true;
        if (remote === src) delete remote.entries[path];
        else remote.entries[path] = { timestamp: new Date(NaN) };
      }
      reconcile(src, dst, callback);
    };
  }

  // Read in while the program and the pictures are still on their way, not after them.
  Module['preInit'] = [].concat(Module['preInit'] || [], function () {
    // The game finds its folders where the XDG rules put them.
    ENV['XDG_DATA_HOME'] = root + '/data';
    ENV['XDG_CONFIG_HOME'] = root + '/config';
    FS.mkdir(root);
    if (!storageThere()) {
      sayNotKept('it gives the page no IndexedDB');
      return;
    }
    try {
      FS.mount(IDBFS, {}, root);
    } catch (e) {
      sayNotKept(String(e));
      return;
    }
    kept = true;
    tolerateDamage();
    addRunDependency('plomek-storage');
    // The database index.html opened as the page loaded, where it could.
    (Module['keptDb'] || Promise.resolve(null)).catch(function () { return null; }).then(function (db) {
      if (db) IDBFS.dbs[root] = db;
      FS.syncfs(true, function (err) {
        if (err) console.warn('plomek: the saved scores and settings could not be read: ' + err);
        removeRunDependency('plomek-storage');
      });
    }).catch(function (e) {
      console.warn('plomek: the saved scores and settings could not be read: ' + e);
      removeRunDependency('plomek-storage');
    });
  });

  return { sync: save, root: root };
})();

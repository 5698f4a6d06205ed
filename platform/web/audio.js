// The page's sound: Web Audio, which a browser lets run only once the player has pressed a key or
// touched the page. audio.cpp calls in here; until the first key there is silence, not a queue.
var PlomekAudio = (function () {
  'use strict';

  var Context = window.AudioContext || window.webkitAudioContext;
  var context = null;
  var playing = null;  // { source, gain } of the sound heard now

  var audio = {
    started: 0,         // sounds started, for the page's checks
    state: 'none',      // the context's state as last seen: none, suspended, running, closed
  };

  // The first key or touch makes the context; a later one wakes it if the browser put it to sleep.
  // Making it takes tens of milliseconds, so that is done once the frame the key brings is on the
  // screen, not before it: a page the player has pressed a key in may start its sound from then on.
  var making = false;
  function make() {
    making = false;
    if (context || !Context) return;
    try { context = new Context(); } catch (e) { Context = null; return; }
    audio.state = context.state;
    context.onstatechange = function () { audio.state = context.state; };
    if (context.state === 'suspended') context.resume().catch(function () {});
  }
  function wake() {
    if (!Context) return;
    if (!context) {
      if (!making) requestAnimationFrame(function () { setTimeout(make, 0); });
      making = true;
      return;
    }
    if (context.state === 'suspended') context.resume().catch(function () {});
  }
  ['keydown', 'touchstart', 'pointerdown'].forEach(function (type) {
    addEventListener(type, wake, { capture: true, passive: true });
  });
  // A key pressed while the scripts were still on their way (index.html) was the first.
  if (Module['startPressed']) wake();

  // What plays fades out over the game's few milliseconds instead of stopping with a click.
  function fade(voice, fadeMs) {
    if (!voice) return;
    var t = context.currentTime;
    voice.gain.gain.setValueAtTime(1, t);
    voice.gain.gain.linearRampToValueAtTime(0, t + fadeMs / 1000);
    voice.source.stop(t + (fadeMs + 4) / 1000);
  }

  audio.available = function () { return !!Context; };

  // `frames` 16-bit mono samples at `ptr` in the program's memory, `rate` frames a second; what
  // played before fades out over `fadeMs`.
  audio.play = function (ptr, frames, rate, fadeMs) {
    if (!context || context.state !== 'running' || frames <= 0) return;
    var buffer = context.createBuffer(1, frames, rate);
    var into = buffer.getChannelData(0);
    var from = HEAP16.subarray(ptr >> 1, (ptr >> 1) + frames);
    for (var i = 0; i < frames; i++) into[i] = from[i] / 32768;
    var voice = { source: context.createBufferSource(), gain: context.createGain() };
    voice.source.buffer = buffer;
    voice.source.connect(voice.gain);
    voice.gain.connect(context.destination);
    fade(playing, fadeMs);
    playing = voice;
    voice.source.onended = function () { if (playing === voice) playing = null; };
    voice.source.start();
    audio.started++;
  };

  audio.stop = function (fadeMs) {
    if (context) fade(playing, fadeMs);
    playing = null;
  };

  return audio;
})();

// The page side of the browser backend, put at the head of the module's script: the start on a
// click or key (browsers let sound start only from one), the AudioWorklet that plays the sound
// ring, the stills and the sound rendering the tests and users call, and the end screen.

// Runs in the AudioWorkletGlobalScope, from its own text: no module code is reachable there. It
// keeps a copy of the 44,100 Hz ring, plays it looping from the moment it is told to, stepping at
// 44,100 / the context's rate, and counts every ring frame played again before it was refilled
// (an underrun: the page fell more than a ring behind and stale sound is heard).
function driftwaneRingPlayer() {
  class RingPlayer extends AudioWorkletProcessor {
    constructor(options) {
      super();
      this.frames = options.processorOptions.ringFrames;
      this.ring = new Float32Array(this.frames * 2);
      this.fresh = new Uint8Array(this.frames).fill(1);  // written since last played
      this.step = 44100 / sampleRate;
      this.position = 0;  // ring frames played since play started, fractional
      this.written = 0;   // ring frames received since open
      this.playing = false;
      this.stopped = false;
      this.underruns = 0;
      this.lastReport = 0;
      this.port.onmessage = (event) => {
        const m = event.data;
        if (m.type === 'write') {
          const s = m.samples;
          let at = m.offset * 2;
          for (let i = 0; i < s.length; ++i) {
            this.ring[at++] = s[i] / 32768;
            if (at >= this.ring.length) at = 0;
          }
          for (let f = 0, slot = m.offset; f < s.length / 2; ++f, slot = (slot + 1) % this.frames) this.fresh[slot] = 1;
          this.written += s.length / 2;
        } else if (m.type === 'play') {
          this.playing = true;
          this.port.postMessage({type: 'started', frame: currentFrame});
        } else if (m.type === 'stop') {
          this.stopped = true;
        }
      };
    }
    process(inputs, outputs) {
      if (this.stopped) return false;
      const out = outputs[0];
      const left = out[0], right = out.length > 1 ? out[1] : out[0];
      if (!this.playing) return true;
      const frames = this.frames;
      for (let i = 0; i < left.length; ++i) {
        const whole = Math.floor(this.position);
        const fraction = this.position - whole;
        const a = (whole % frames) * 2, b = ((whole + 1) % frames) * 2;
        left[i] = this.ring[a] + (this.ring[b] - this.ring[a]) * fraction;
        right[i] = this.ring[a + 1] + (this.ring[b + 1] - this.ring[a + 1]) * fraction;
        const slot = whole % frames;
        this.position += this.step;
        if (Math.floor(this.position) === whole) continue;  // the same ring frame again (resampling)
        if (!this.fresh[slot]) ++this.underruns;
        this.fresh[slot] = 0;
      }
      if (currentTime - this.lastReport >= 0.25) {
        this.lastReport = currentTime;
        this.port.postMessage({type: 'stats', played: Math.floor(this.position), written: this.written,
                               underruns: this.underruns});
      }
      return true;
    }
  }
  registerProcessor('driftwane-ring-player', RingPlayer);
}

Module.driftwaneAudio = {
  context: null,
  node: null,
  startTime: null,   // context seconds at which the ring's first frame played
  lastHeard: 0,
  stats: {played: 0, written: 0, underruns: 0},

  // Called from the user's click or key: the context must be made inside that gesture.
  prepare: function () {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !window.AudioWorkletNode) return Promise.resolve(false);
    try {
      this.context = new Context({sampleRate: 44100, latencyHint: 'interactive'});
    } catch (e) {
      this.context = new Context({latencyHint: 'interactive'});
    }
    const text = '(' + driftwaneRingPlayer.toString() + ')();';
    const url = URL.createObjectURL(new Blob([text], {type: 'application/javascript'}));
    return this.context.audioWorklet.addModule(url).then(() => {
      URL.revokeObjectURL(url);
      return this.context.resume();
    }).then(() => true, () => { this.context = null; return false; });
  },
  ready: function () { return this.context !== null; },
  open: function (ringFrames) {
    this.node = new AudioWorkletNode(this.context, 'driftwane-ring-player', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
      processorOptions: {ringFrames: ringFrames}});
    this.node.port.onmessage = (event) => {
      const m = event.data;
      if (m.type === 'started') this.startTime = m.frame / this.context.sampleRate;
      else if (m.type === 'stats') this.stats = {played: m.played, written: m.written, underruns: m.underruns};
    };
    this.node.connect(this.context.destination);
    this.startTime = null;
    this.lastHeard = 0;
    return true;
  },
  play: function () { this.node.port.postMessage({type: 'play'}); },
  write: function (offsetFrames, samples) {
    // A copy of the region, whose buffer is then moved across rather than copied again.
    const copy = samples.slice();
    this.node.port.postMessage({type: 'write', offset: offsetFrames, samples: copy}, [copy.buffer]);
  },
  // Ring frames played since play: what the context has rendered, which is what the worklet has
  // read from its ring (a sound card's play cursor); behind it the ring may be refilled. It moves on
  // in the context's render quanta and never goes backwards.
  heardFrames: function () {
    if (this.startTime === null) return 0;
    let frames = Math.floor((this.context.currentTime - this.startTime) * 44100);
    if (frames < this.lastHeard) frames = this.lastHeard;
    this.lastHeard = frames;
    return frames;
  },
  close: function () {
    if (this.node) {
      this.node.port.postMessage({type: 'stop'});
      this.node.disconnect();
      this.node = null;
    }
    if (this.context) this.context.suspend().catch(() => {});
  },
};

// A hidden page draws nothing; its sound waits with it, and the pictures follow the sound.
document.addEventListener('visibilitychange', () => {
  const c = Module.driftwaneAudio.context;
  if (!c || !Module.driftwaneAudio.node) return;
  if (document.hidden) c.suspend().catch(() => {});
  else c.resume().catch(() => {});
});

Module.driftwaneShowMessage = function (caption, text) {
  const box = document.getElementById('driftwane_message');
  if (box) {
    box.textContent = caption + ': ' + text;
    box.style.display = 'block';
  }
};

Module.driftwaneEnd = function () {
  const end = document.getElementById('driftwane_end');
  if (end) end.style.display = 'flex';
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
};

Module.driftwaneFirstFrame = function () {
  if (window.driftwane.firstFrameMs === null) window.driftwane.firstFrameMs = performance.now();
};

var driftwaneRuntimeReady;
var driftwaneRuntimePromise = new Promise((resolve) => { driftwaneRuntimeReady = resolve; });

window.driftwane = {
  firstFrameMs: null,  // page clock when the first frame of the run was drawn
  // Interleaved stereo floats from the tune's start, by the player and synthesizer that play.
  renderAudio: function (seconds) {
    return driftwaneRuntimePromise.then(() => {
      const samples = Math.max(0, Math.round(seconds * 44100));
      const pointer = _malloc(samples * 8);
      if (!pointer) throw new Error('out of memory');
      _driftwane_render_audio(pointer, samples);
      const out = HEAPF32.slice(pointer >> 2, (pointer >> 2) + samples * 2);
      _free(pointer);
      return out;
    });
  },
  audioStats: function () {
    const a = Module.driftwaneAudio;
    return {sampleRate: a.context ? a.context.sampleRate : 0, state: a.context ? a.context.state : 'none',
            played: a.stats.played, written: a.stats.written, underruns: a.stats.underruns,
            // ring frames heard, in seconds, by the context's clock (what the production reads)
            heardSeconds: a.context && a.startTime !== null ? a.context.currentTime - a.startTime : 0};
  },
  frameStats: function () {
    return {frames: _driftwane_frame_count(), overlay: _driftwane_overlay_shown() !== 0, demoTime: _driftwane_demo_time()};
  },
};

function driftwaneStart() {
  const prompt = document.getElementById('driftwane_prompt');
  if (prompt) prompt.textContent = 'Starting\u2026';
  Module.driftwaneAudio.prepare().then((withSound) => {
    if (prompt) prompt.style.display = 'none';
    const overlay = /[?&]overlay=1\b/.test(location.search) ? 1 : 0;
    _driftwane_start_live(overlay);
    if (!withSound) Module.driftwaneShowMessage('Driftwane', 'no sound in this browser: playing silent');
  });
}

// A production named in the page's address (?production=URL, relative to the page): its text and
// the shader files it names are fetched, handed over, and played instead of the built-in one. It
// plays the built-in tune.
function driftwaneLoadProduction(url) {
  const text = (t) => {
    const bytes = new TextEncoder().encode(t);
    const pointer = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, pointer);
    HEAPU8[pointer + bytes.length] = 0;
    return pointer;
  };
  const give = (name, content) => {
    const a = text(name), b = text(content);
    _driftwane_add_file(a, b);
    _free(a);
    _free(b);
  };
  const base = new URL(url, location.href);
  const name = base.pathname.split('/').pop() || 'production';
  const fetchText = (u) => fetch(u).then((r) => {
    if (!r.ok) throw new Error(`${u}: ${r.status}`);
    return r.text();
  });
  return fetchText(base).then((production) => {
    const shaders = new Set();
    for (const m of production.matchAll(/shader\s+"([^"]+)"/g)) shaders.add(m[1]);
    return Promise.all([...shaders].map((s) => fetchText(new URL(s, base)).then((t) => give(s, t))))
      .then(() => {
        give(name, production);
        const n = text(name);
        const ok = _driftwane_use_production(n) !== 0;
        _free(n);
        return ok;
      });
  });
}

function driftwaneBegin() {
  const still = /[?&]still=([0-9.]+)/.exec(location.search);
  if (still) {
    const prompt = document.getElementById('driftwane_prompt');
    if (prompt) prompt.style.display = 'none';
    _driftwane_start_still(parseFloat(still[1]));
    return;
  }
  const prompt = document.getElementById('driftwane_prompt');
  if (prompt) prompt.textContent = 'Click or press a key to start';
  let started = false;
  const start = (event) => {
    if (started) return;
    started = true;
    if (event) event.preventDefault();
    window.removeEventListener('keydown', start, true);
    if (prompt) prompt.removeEventListener('click', start);
    driftwaneStart();
  };
  window.addEventListener('keydown', start, true);
  if (prompt) prompt.addEventListener('click', start);
}

Module.onRuntimeInitialized = function () {
  driftwaneRuntimeReady();
  const production = /[?&]production=([^&]+)/.exec(location.search);
  if (!production) {
    driftwaneBegin();
    return;
  }
  driftwaneLoadProduction(decodeURIComponent(production[1])).then((ok) => {
    if (ok) driftwaneBegin();
    else Module.driftwaneShowMessage('Driftwane', 'the production does not compile: see the console');
  }, (error) => Module.driftwaneShowMessage('Driftwane', `the production could not be fetched: ${error.message}`));
};

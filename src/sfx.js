'use strict';
// UI sounds. Every sound is synthesised on the fly from two primitives, a
// shaped tone and a burst of filtered noise, through the web view's audio
// graph; there are no sound files. The file publishes SFX, wires the generic
// hover, click and typing sounds on the whole document, and leaves the sounds
// that carry meaning to the page's flows, which call SFX.play by name.

const SFX_VOL = 0.55;
const SFX_KEY = 'qv.sfx';
// A live audio context keeps its audio threads busy even in silence, so it is
// suspended this long after the last sound began; the longest recipe
// ("launch") ends within a second of its start, which leaves a second of rest
// after its end. The next sound resumes it first.
const SFX_REST_MS = 2000;
const SFX_HOT = ['.btn', '.side-nav button', '.side-avatar', '.side-logout', '.gl-item', '.thumbs button', '.icon-btn',
  '.user-chip', '.user-menu button', '.tb-ctrl button', '.pill', '.pic-edit', '.auth-card a', '.seg button'].join(',');

// A single oscillator through a gain envelope, optionally low-passed.
function sfxTone(ctx, out, t, o) {
  const osc = ctx.createOscillator();
  const env = ctx.createGain();
  const attack = o.attack ?? 0.004;
  osc.type = o.type || 'sine';
  osc.frequency.setValueAtTime(o.f0, t);
  if (o.f1) osc.frequency.exponentialRampToValueAtTime(o.f1, t + o.dur);
  env.gain.setValueAtTime(0.0001, t);
  env.gain.exponentialRampToValueAtTime(o.gain, t + attack);
  env.gain.exponentialRampToValueAtTime(0.0001, t + o.dur);
  if (o.q) {
    const lp = ctx.createBiquadFilter();
    lp.type = 'lowpass';
    lp.frequency.setValueAtTime(o.q, t);
    osc.connect(lp).connect(env);
  } else {
    osc.connect(env);
  }
  env.connect(out);
  osc.start(t);
  osc.stop(t + o.dur + 0.02);
}

// One noise buffer serves every burst; it is made again only for a context
// with another sample rate.
let sfxNoiseBuf = null;
function sfxNoiseBuffer(ctx) {
  if (sfxNoiseBuf && sfxNoiseBuf.sampleRate === ctx.sampleRate) return sfxNoiseBuf;
  const n = Math.floor(ctx.sampleRate * 0.6);
  const buf = ctx.createBuffer(1, n, ctx.sampleRate);
  const data = buf.getChannelData(0);
  for (let i = 0; i < n; i++) data[i] = Math.random() * 2 - 1;
  sfxNoiseBuf = buf;
  return buf;
}

// The shared noise through a swept filter and a gain envelope.
function sfxNoise(ctx, out, t, o) {
  const src = ctx.createBufferSource();
  const filter = ctx.createBiquadFilter();
  const env = ctx.createGain();
  src.buffer = sfxNoiseBuffer(ctx);
  filter.type = o.type || 'bandpass';
  filter.Q.setValueAtTime(o.Q ?? 1.2, t);
  filter.frequency.setValueAtTime(o.from, t);
  filter.frequency.exponentialRampToValueAtTime(o.to, t + o.dur);
  env.gain.setValueAtTime(0.0001, t);
  env.gain.exponentialRampToValueAtTime(o.gain, t + 0.35 * o.dur);
  env.gain.exponentialRampToValueAtTime(0.0001, t + o.dur);
  src.connect(filter).connect(env).connect(out);
  src.start(t);
  src.stop(t + o.dur + 0.02);
}

// The recipes, in their published order.
const SOUNDS = {
  hover: (c, o, t) => sfxTone(c, o, t, { f0: 2600, f1: 2300, dur: 0.035, gain: 0.035 }),
  click: (c, o, t) => {
    sfxTone(c, o, t, { type: 'triangle', f0: 1100, f1: 520, dur: 0.07, gain: 0.16 });
    sfxNoise(c, o, t, { from: 4000, to: 2500, dur: 0.03, gain: 0.05 });
  },
  nav: (c, o, t) => {
    sfxNoise(c, o, t, { from: 600, to: 3200, Q: 0.9, dur: 0.22, gain: 0.12 });
    sfxTone(c, o, t + 0.02, { f0: 520, f1: 780, dur: 0.16, gain: 0.07 });
  },
  select: (c, o, t) => {
    sfxTone(c, o, t, { type: 'triangle', f0: 660, dur: 0.07, gain: 0.12 });
    sfxTone(c, o, t + 0.06, { type: 'triangle', f0: 990, dur: 0.1, gain: 0.12 });
  },
  open: (c, o, t) => sfxTone(c, o, t, { type: 'triangle', f0: 480, f1: 900, dur: 0.12, gain: 0.11 }),
  close: (c, o, t) => sfxTone(c, o, t, { type: 'triangle', f0: 820, f1: 420, dur: 0.11, gain: 0.09 }),
  toggle: (c, o, t) => {
    sfxTone(c, o, t, { type: 'square', f0: 1400, dur: 0.03, gain: 0.04, q: 3000 });
    sfxTone(c, o, t + 0.045, { type: 'square', f0: 1900, dur: 0.035, gain: 0.04, q: 3000 });
  },
  ok: (c, o, t) => {
    sfxTone(c, o, t, { f0: 880, dur: 0.22, gain: 0.12 });
    sfxTone(c, o, t + 0.09, { f0: 1318.5, dur: 0.32, gain: 0.11 });
  },
  err: (c, o, t) => {
    sfxTone(c, o, t, { type: 'square', f0: 220, dur: 0.11, gain: 0.07, q: 1400 });
    sfxTone(c, o, t + 0.13, { type: 'square', f0: 185, dur: 0.16, gain: 0.07, q: 1400 });
  },
  info: (c, o, t) => sfxTone(c, o, t, { f0: 1046.5, dur: 0.18, gain: 0.08 }),
  launch: (c, o, t) => {
    sfxNoise(c, o, t, { from: 300, to: 5000, Q: 0.8, dur: 0.55, gain: 0.16 });
    sfxTone(c, o, t, { type: 'sawtooth', f0: 110, f1: 440, dur: 0.5, gain: 0.07, q: 1800 });
    [523.25, 659.25, 783.99, 1046.5].forEach((f, i) => sfxTone(c, o, t + 0.32 + 0.07 * i, { f0: f, dur: 0.38, gain: 0.09 }));
  },
  installed: (c, o, t) => {
    [659.25, 830.61, 987.77, 1318.5].forEach((f, i) => sfxTone(c, o, t + 0.08 * i, { type: 'triangle', f0: f, dur: 0.3, gain: 0.1 }));
  },
  type: (c, o, t) => sfxNoise(c, o, t, { from: 3500, to: 2200, Q: 2, dur: 0.025, gain: 0.05 }),
};

function sfxStorage() {
  try { return globalThis.localStorage || null; } catch (e) { return null; }
}

// One sound player. `env` gives the clock (milliseconds), the timers, the
// storage and the audio context constructor, so tests can run it on their own
// clock.
function createSfx(env) {
  const storage = env.storage;
  let on = true;
  try { on = storage.getItem(SFX_KEY) !== 'off'; } catch (e) { on = true; }
  const lastAt = {};
  let ctx = null;
  let master = null;
  let unsupported = false;
  let restTimer = null;

  // (Re)starts the wait after which the context rests. A sound that comes
  // while a suspension is still under way resumes the context once it is done.
  function restLater() {
    env.clearTimeout(restTimer);
    restTimer = env.setTimeout(() => {
      restTimer = null;
      try {
        Promise.resolve(ctx.suspend()).then(() => { if (restTimer !== null) return ctx.resume(); }).catch(() => {});
      } catch (e) { /* a context that cannot rest only keeps running */ }
    }, SFX_REST_MS);
  }

  function live() {
    if (!ctx && !unsupported) {
      try {
        if (!env.AudioContext) throw new Error('no audio');
        ctx = new env.AudioContext();
        master = ctx.createGain();
        master.gain.value = SFX_VOL;
        master.connect(ctx.destination);
      } catch (e) {
        ctx = null;
        unsupported = true;
      }
    }
    if (ctx && ctx.state === 'suspended') {
      try { Promise.resolve(ctx.resume()).catch(() => {}); } catch (e) { /* a refusal only keeps it silent */ }
    }
    if (ctx) restLater();
    return ctx;
  }

  const api = {
    names: Object.keys(SOUNDS),
    onPlay: null,
    isOn: () => on,
    setOn(v) {
      on = !!v;
      try { storage.setItem(SFX_KEY, on ? 'on' : 'off'); } catch (e) { /* the choice lasts for this page only */ }
    },
    render(c, out, name, t) {
      if (!Object.prototype.hasOwnProperty.call(SOUNDS, name)) return;
      SOUNDS[name](c, out, t);
    },
    play(name) {
      if (!Object.prototype.hasOwnProperty.call(SOUNDS, name)) return;
      const now = env.now();
      const guard = name === 'hover' ? 45 : 25;
      if (lastAt[name] !== undefined && now - lastAt[name] < guard) return;
      lastAt[name] = now;
      if (typeof api.onPlay === 'function') api.onPlay(name);
      if (!on) return;
      const c = live();
      if (!c) return;
      // A sound never breaks the page.
      try { SOUNDS[name](c, master, c.currentTime + 0.005); } catch (e) { /* skipped */ }
    },
    unlock: () => { live(); },
  };
  return api;
}

const SFX = createSfx({
  now: () => performance.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (id) => clearTimeout(id),
  storage: sfxStorage(),
  AudioContext: globalThis.AudioContext || globalThis.webkitAudioContext,
});

// The generic sounds of hovering, pressing and typing, for the whole document.
function wireSfx(doc, sfx) {
  const hotOf = (target) => (target && target.closest ? target.closest(SFX_HOT) : null);
  doc.addEventListener('pointerover', (e) => {
    const hot = hotOf(e.target);
    if (!hot || hot.disabled) return;
    if (e.relatedTarget && hot.contains(e.relatedTarget)) return;
    sfx.play('hover');
  });
  // Audio may start only after a user gesture: the first press unlocks it.
  doc.addEventListener('pointerdown', () => sfx.unlock(), { capture: true, passive: true });
  doc.addEventListener('click', (e) => {
    const hot = hotOf(e.target);
    if (!hot || hot.disabled) return;
    if (hot.closest('.gl-item') || hot.closest('.thumbs')) sfx.play('select');
    else if (hot.hasAttribute('data-view') && !hot.closest('.user-menu')) sfx.play('nav');
    else if (hot.closest('.seg')) sfx.play('toggle');
    else if (hot.id === 'actBtn' || hot.id === 'userChip') return;
    else sfx.play('click');
  });
  doc.addEventListener('input', (e) => {
    const t = e.target;
    if (t && t.tagName === 'INPUT' && t.type !== 'file') sfx.play('type');
  });
}

// The page loads this file as a classic script; node's tests load it as a module.
if (typeof module === 'object' && module.exports) module.exports = { SFX, SOUNDS, SFX_REST_MS, createSfx, wireSfx };
else if (typeof document === 'object' && document) wireSfx(document, SFX);

const test = require('node:test');
const assert = require('node:assert/strict');
const { SFX, createSfx } = require('../../src/sfx.js');

function memoryStorage(init) {
  const data = { ...init };
  return { data, getItem: (k) => (k in data ? data[k] : null), setItem: (k, v) => { data[k] = v; } };
}

// A player on a hand-moved clock without audio; onPlay records accepted plays.
function player(stored) {
  const clock = { t: 1000 };
  const storage = memoryStorage(stored === undefined ? {} : { 'qv.sfx': stored });
  const sfx = createSfx({ now: () => clock.t, storage, AudioContext: undefined });
  const heard = [];
  sfx.onPlay = (n) => heard.push(n);
  return { sfx, clock, heard, storage };
}

test('names: the thirteen sounds in their order', () => {
  assert.deepEqual(SFX.names,
    ['hover', 'click', 'nav', 'select', 'open', 'close', 'toggle', 'ok', 'err', 'info', 'launch', 'installed', 'type']);
});

test('repeat guard: 45 ms for hover, 25 ms for the others, counted per name', () => {
  const { sfx, clock, heard } = player();
  // [time in ms, name]: times are absolute on the player's clock.
  const steps = [
    [1000, 'click'], [1010, 'click'], [1010, 'select'], [1024, 'click'], [1025, 'click'],
    [2000, 'hover'], [2044, 'hover'], [2045, 'hover'], [2070, 'hover'],
    [3000, 'nope'],
  ];
  for (const [at, name] of steps) { clock.t = at; sfx.play(name); }
  assert.deepEqual(heard, ['click', 'select', 'click', 'hover', 'hover']);
});

test('switch: "off" at load silences until turned on; the guard and onPlay still count', () => {
  for (const [stored, on] of [['off', false], ['on', true], ['OFF', true], [undefined, true], ['x', true]])
    assert.equal(player(stored).sfx.isOn(), on, `stored=${stored}`);
  const { sfx, heard, storage, clock } = player('off');
  sfx.play('ok');
  assert.deepEqual(heard, ['ok']);
  sfx.setOn(1);
  assert.equal(storage.data['qv.sfx'], 'on');
  clock.t += 10;
  sfx.play('ok'); // held back by the guard of the silent play
  assert.deepEqual(heard, ['ok']);
  sfx.setOn(false);
  assert.equal(storage.data['qv.sfx'], 'off');
});

test('storage that throws: on at load, setOn still switches', () => {
  const bad = { getItem() { throw new Error('x'); }, setItem() { throw new Error('x'); } };
  const sfx = createSfx({ now: () => 0, storage: bad, AudioContext: undefined });
  assert.equal(sfx.isOn(), true);
  sfx.setOn(false);
  assert.equal(sfx.isOn(), false);
});

test('an audio context that cannot be made leaves every play silent', () => {
  let made = 0;
  class Broken { constructor() { made++; throw new Error('no audio device'); } }
  const sfx = createSfx({ now: () => made * 1000, storage: memoryStorage({}), AudioContext: Broken });
  const heard = [];
  sfx.onPlay = (n) => heard.push(n);
  sfx.play('click');
  sfx.play('ok');
  assert.deepEqual(heard, ['click', 'ok']);
  assert.equal(made, 1, 'tried once, then known to be missing');
});

// An audio context that logs what the player asks of it; suspend and resume
// settle at once (as microtasks), and every source's stop time is kept.
class FakeContext {
  constructor(log) {
    this.log = log;
    this.state = 'running';
    this.currentTime = 0;
    this.sampleRate = 8000;
    this.destination = {};
    this.stops = [];
  }
  param() { return { value: 0, setValueAtTime() {}, exponentialRampToValueAtTime() {} }; }
  node(extra) { return { connect: (n) => n, ...extra }; }
  source(kind) {
    this.log.push(kind);
    return this.node({ frequency: this.param(), start() {}, stop: (t) => this.stops.push(t) });
  }
  createOscillator() { return this.source('tone'); }
  createBufferSource() { return this.source('noise'); }
  createGain() { return this.node({ gain: this.param() }); }
  createBiquadFilter() { return this.node({ frequency: this.param(), Q: this.param() }); }
  createBuffer(_, n) { return { sampleRate: this.sampleRate, getChannelData: () => new Float32Array(n) }; }
  suspend() { this.log.push('suspend'); return Promise.resolve().then(() => { this.state = 'suspended'; }); }
  resume() { this.log.push('resume'); return Promise.resolve().then(() => { this.state = 'running'; }); }
}

test('the audio context rests while no sound plays and resumes before the next', async () => {
  const { SFX_REST_MS } = require('../../src/sfx.js');
  const log = [];
  let made = null;
  const timers = new Map();
  let next = 1;
  const sfx = createSfx({
    now: () => next * 1000,
    setTimeout: (fn, ms) => { timers.set(next, { fn, ms }); return next++; },
    clearTimeout: (id) => timers.delete(id),
    storage: memoryStorage({}),
    AudioContext: class { constructor() { made = new FakeContext(log); return made; } },
  });
  const rest = async () => {
    assert.deepEqual([...timers.values()].map((t) => t.ms), [SFX_REST_MS], 'one wait to rest, restarted by every use');
    const [[id, t]] = timers;
    timers.delete(id);
    t.fn();
    await new Promise(setImmediate);
  };
  sfx.unlock();
  sfx.play('click');
  await rest();
  assert.equal(made.state, 'suspended');
  sfx.play('ok');
  assert.deepEqual(log.splice(0), ['tone', 'noise', 'suspend', 'resume', 'tone', 'tone'], 'resumed before the sound');
  await rest();
  // A sound that comes while the suspension is under way resumes it once done.
  made.state = 'running';
  made.suspend = () => { log.push('suspend'); return new Promise((r) => { made.settle = () => { made.state = 'suspended'; r(); }; }); };
  sfx.play('info');
  await rest();
  sfx.play('err');
  made.settle();
  await new Promise(setImmediate);
  assert.equal(made.state, 'running');
  assert.deepEqual(log.splice(0).slice(-3), ['tone', 'tone', 'resume']);
});

test('every sound ends a second before the context rests', () => {
  const { SFX_REST_MS } = require('../../src/sfx.js');
  for (const name of SFX.names) {
    const c = new FakeContext([]);
    SFX.render(c, c.destination, name, 0);
    assert.ok(Math.max(...c.stops) <= SFX_REST_MS / 1000 - 1, `${name} ends at ${Math.max(...c.stops)} s`);
  }
});

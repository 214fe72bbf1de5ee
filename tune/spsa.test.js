// The tuner: its parameter file, one iteration's rule, resuming, and a real iteration.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { parseParams } = require('./spsa');

const TOP = path.resolve(__dirname, '..');
const SPSA = path.join(__dirname, 'spsa.js');
const FAKE = path.join(__dirname, 'fixtures', 'fake-match.js');
const ENGINE = path.join(TOP, 'build', 'release', 'tuvrik');

const PARAMS = 'RazorMargin 380 150 700 30\nFutilityMarginBase 170 50 350 15  # a comment\n\nFixed 10 10 10 1\n';

const made = [];
process.on('exit', () => { for (const dir of made) fs.rmSync(dir, { recursive: true, force: true }); });

function scratch() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tuvrik-tune-'));
  made.push(dir);
  fs.writeFileSync(path.join(dir, 'params.txt'), PARAMS);
  return dir;
}

// Runs the tuner on the fake match with the parameters of `dir`; the fake needs no engine, only
// a file that exists.
function tune(dir, args, env = {}) {
  const full = ['--params', path.join(dir, 'params.txt'), '--engine', process.execPath, '--match', FAKE, '--parallel', '1', ...args];
  return spawnSync(process.execPath, [SPSA, ...full], { encoding: 'utf8', env: { ...process.env, ...env } });
}

const readState = (dir) => JSON.parse(fs.readFileSync(path.join(dir, 'state.json'), 'utf8'));

test('a malformed parameter file is refused with the line and the reason', () => {
  const cases = [
    ['A 1 0 2', /line 1: 4 fields, want 5: name start min max step/],
    ['A 1 0 2 1\nB 1 0 2 1 7', /line 2: 6 fields, want 5/],
    ['A x 0 2 1', /line 1: start "x" is not a whole number/],
    ['A 1.5 0 2 1', /line 1: start "1.5" is not a whole number/],
    ['A 1 0 2 fast', /line 1: step "fast" is not a number/],
    ['A 2 3 2 1', /line 1: min 3 is above max 2/],
    ['A 9 0 5 1', /line 1: start 9 is outside 0\.\.5/],
    ['A 1 0 2 0', /line 1: step 0 must be above 0/],
    ['A 1 0 2 -1', /line 1: step -1 must be above 0/],
    ['# header\nA 1 0 2 1\n\nB 1 0 2 1\na 1 0 2 1', /line 5: a is already on line 2/],
    ['Null-Move 1 0 2 1', /line 1: the name "Null-Move" must be letters, digits and _/],
    ['# nothing but a comment\n', /no parameters/],
  ];
  for (const [text, reason] of cases) assert.throws(() => parseParams(text, 'p.txt'), reason, JSON.stringify(text));
  assert.deepStrictEqual(parseParams(PARAMS), [
    { name: 'RazorMargin', start: 380, min: 150, max: 700, step: 30 },
    { name: 'FutilityMarginBase', start: 170, min: 50, max: 350, step: 15 },
    { name: 'Fixed', start: 10, min: 10, max: 10, step: 1 },
  ]);
  // The tuner itself stops on such a file before it plays, naming the file.
  const dir = scratch();
  fs.writeFileSync(path.join(dir, 'params.txt'), 'A 1 0 2 1\nA 1 0 2 1\n');
  const run = tune(dir, ['--state', dir, '--iterations', '1']);
  assert.strictEqual(run.status, 2);
  assert.match(run.stderr, /params\.txt line 2: A is already on line 1/);
  assert.ok(!fs.existsSync(path.join(dir, 'state.json')));
});

test('the project file is well formed', () => {
  assert.ok(parseParams(fs.readFileSync(path.join(__dirname, 'params.txt'), 'utf8')).length > 0);
});

test('one iteration moves each parameter by the rule it prints', () => {
  const dir = scratch(), log = path.join(dir, 'calls');
  const run = tune(dir, ['--state', dir, '--iterations', '1', '--games', '8', '--seed', '12', '--tc', '1+0.01'],
                   { FAKE_SCORE: '6-2', FAKE_LOG: log });
  assert.strictEqual(run.status, 0, run.stderr);
  const calls = fs.readFileSync(log, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  assert.strictEqual(calls.length, 1);
  const args = calls[0];
  const after = (flag) => args.flatMap((a, i) => (a === flag ? [args[i + 1]] : []));
  assert.strictEqual(args[0], '8');
  assert.deepStrictEqual(after('--engine'), after('--engine-b'));
  assert.deepStrictEqual(after('--tc'), ['1+0.01']);
  assert.deepStrictEqual(after('--option'), ['EvalNetwork=true']);
  assert.strictEqual(after('--seed').length, 1);
  assert.ok(fs.existsSync(after('--openings')[0]));
  const valueOf = (flag, name) => Number(after(flag).find((o) => o.startsWith(`${name}=`)).split('=')[1]);

  // k = 0: c = step, a = G step^2 sqrt(games) with G = 0.25, y = (6 - 2) / 8, so new = start + (G/2) step sqrt(8) y delta.
  const y = 0.5, state = readState(dir), deltas = new Set();
  assert.strictEqual(state.iteration, 1);
  assert.ok(!fs.existsSync(path.join(dir, 'state.json.tmp')));
  assert.match(run.stdout, /score: engine A 6 - 2 engine B, y = \+0\.500000/);
  for (const p of parseParams(PARAMS)) {
    const plus = valueOf('--option-a', p.name), minus = valueOf('--option-b', p.name);
    const delta = plus > minus ? 1 : -1;
    if (p.min !== p.max) deltas.add(delta);
    const expected = p.min === p.max ? p.start : p.start + 0.125 * p.step * Math.sqrt(8) * y * delta;
    if (p.min !== p.max) {
      assert.strictEqual(plus, Math.round(p.start + p.step * delta), p.name);
      assert.strictEqual(minus, Math.round(p.start - p.step * delta), p.name);
    } else {
      assert.deepStrictEqual([plus, minus], [p.start, p.start], p.name);
    }
    assert.ok(Math.abs(state.values[p.name] - expected) < 1e-9, `${p.name}: ${state.values[p.name]} != ${expected}`);
    // The printed row: delta, c, A, B, gradient, a, old, new; gradient and a are those of the rule.
    const row = run.stdout.split('\n').find((l) => l.trim().startsWith(`${p.name} `)).trim().split(/\s+/);
    const [, d, c, a, b, gradient, gain, old, now] = row.map(Number);
    assert.deepStrictEqual([a, b, old], [plus, minus, p.start], p.name);
    if (p.min !== p.max) assert.strictEqual(d, delta, p.name);
    assert.ok(Math.abs(c - p.step) < 1e-9 && Math.abs(gradient - y / (2 * c * d)) < 1e-5 * Math.abs(gradient), p.name);
    assert.ok(Math.abs(gain - 0.25 * p.step * p.step * Math.sqrt(8)) < 1e-3 * gain, p.name);
    assert.ok(Math.abs(Math.min(p.max, Math.max(p.min, old + gain * gradient)) - now) < 1e-3, p.name);
    assert.strictEqual(now.toFixed(4), state.values[p.name].toFixed(4), p.name);
  }
  assert.strictEqual(deltas.size, 2, 'the seed gives one parameter +1 and the other -1');
});

test('--nodes plays every move to a node count instead of against a clock', () => {
  const dir = scratch(), log = path.join(dir, 'calls');
  const run = tune(dir, ['--state', dir, '--iterations', '1', '--games', '4', '--nodes', '5000'], { FAKE_LOG: log });
  assert.strictEqual(run.status, 0, run.stderr);
  const args = JSON.parse(fs.readFileSync(log, 'utf8').trim());
  assert.deepStrictEqual(args.slice(args.indexOf('--nodes'), args.indexOf('--nodes') + 2), ['--nodes', '5000']);
  assert.ok(!args.includes('--tc'));
  assert.match(run.stdout, /iteration 1: 4 games at 5000 nodes a move/);
  for (const bad of ['0', 'x']) assert.strictEqual(tune(dir, ['--state', dir, '--nodes', bad]).status, 2);
});

test('a stopped run goes on from its state as if it had not stopped, and refuses a changed file', () => {
  const straight = scratch(), resumed = scratch();
  const args = (dir) => ['--state', dir, '--games', '6', '--seed', '7'];
  assert.strictEqual(tune(straight, [...args(straight), '--iterations', '2']).status, 0);
  assert.strictEqual(tune(resumed, [...args(resumed), '--iterations', '1']).status, 0);
  const second = tune(resumed, [...args(resumed), '--iterations', '1']);
  assert.strictEqual(second.status, 0, second.stderr);
  assert.match(second.stdout, /going on from iteration 1/);
  const a = readState(straight), b = readState(resumed);
  for (const s of [a, b]) for (const e of s.log) delete e.seconds;
  assert.strictEqual(b.iteration, 2);
  assert.deepStrictEqual(b, a);
  // The fake's score follows the values and seeds, so the two runs took the same path; the
  // generator moved on between the iterations.
  assert.notStrictEqual(a.log[0].seed, a.log[1].seed);

  const file = path.join(resumed, 'params.txt');
  const point = Math.round(b.values.RazorMargin) + 2;  // a range of one value, not the current one
  const refusals = [
    [PARAMS.replace('RazorMargin', 'Razor'), [], /was started with the parameters RazorMargin FutilityMarginBase Fixed, the file now has Razor/],
    [PARAMS.replace('380 150 700 30', '380 150 700 20'), [], /RazorMargin: the run was started with step 30, the file now says 20/],
    [PARAMS.replace('380 150 700', `${point} ${point} ${point}`), [], /RazorMargin: its current value [\d.]+ is outside the file's new range/],
    [PARAMS, ['--games', '8'], /was started with --games 6, not 8/],
  ];
  const before = fs.readFileSync(path.join(resumed, 'state.json'), 'utf8');
  for (const [text, extra, reason] of refusals) {
    fs.writeFileSync(file, text);
    const run = tune(resumed, ['--state', resumed, '--iterations', '1', ...extra]);
    assert.strictEqual(run.status, 2, reason.source);
    assert.match(run.stderr, reason);
  }
  assert.strictEqual(fs.readFileSync(path.join(resumed, 'state.json'), 'utf8'), before);
  // A wider range keeps the run going.
  fs.writeFileSync(file, PARAMS.replace('380 150 700', '380 100 800'));
  assert.strictEqual(tune(resumed, ['--state', resumed, '--iterations', '1']).status, 0);
  assert.deepStrictEqual(readState(resumed).params[0], { name: 'RazorMargin', start: 380, min: 100, max: 800, step: 30 });
});

test('a match that fails or prints no score leaves the state as it was', () => {
  const dir = scratch();
  assert.strictEqual(tune(dir, ['--state', dir, '--iterations', '1', '--seed', '3']).status, 0);
  const before = fs.readFileSync(path.join(dir, 'state.json'), 'utf8');
  for (const score of ['3-3', 'none']) {  // 6 games of 16, and no score line at all
    const run = tune(dir, ['--state', dir, '--iterations', '1'], { FAKE_SCORE: score });
    assert.strictEqual(run.status, 1);
    assert.match(run.stderr, /iteration 2: .*the iteration is not counted/);
  }
  assert.strictEqual(fs.readFileSync(path.join(dir, 'state.json'), 'utf8'), before);
});

test('a real iteration of two games through the referee', { skip: !fs.existsSync(ENGINE) && 'no engine built', timeout: 60000 }, () => {
  const dir = scratch();
  const run = spawnSync(process.execPath, [SPSA, '--state', dir, '--engine', ENGINE, '--games', '2', '--tc', '0.5+0.01',
                                           '--parallel', '2', '--iterations', '1', '--seed', '1'], { encoding: 'utf8' });
  assert.strictEqual(run.status, 0, run.stdout + run.stderr);
  const state = readState(dir);
  assert.strictEqual(state.iteration, 1);
  assert.strictEqual(state.log[0].score[0] + state.log[0].score[1], 2);
  assert.match(fs.readFileSync(path.join(dir, 'last-match.txt'), 'utf8'), /referee: 2 passed, 0 failed/);
});

#!/usr/bin/env node
// Tunes the search's parameters by SPSA over self-play: each iteration perturbs every
// parameter at once by a random +-c, plays engine A (theta + c*delta) against engine B
// (theta - c*delta) through the referee, and moves theta along the estimated gradient.
//
//   node spsa.js [options]
//   --params FILE      the parameters (tune/params.txt)
//   --state DIR        where the run is kept (build/tune)
//   --engine PATH      the engine, both sides (build/release/tuvrik)
//   --games N          games an iteration, even: each opening with both colours (16; a run
//                      keeps the number it started with)
//   --tc BASE+INC      the clock in seconds (8+0.08)
//   --nodes N          every move searched to N nodes instead of against the clock: the
//                      games no longer depend on the machine's load, so more can run at once
//   --parallel N       games at a time (the machine's cores less one)
//   --iterations N     stop after N more iterations (never)
//   --seed N           the generator's seed for a new run (a random one, kept in the state)
//   --spsa-A N         the gains' A for a new run (100)
//   --spsa-gain X      the gains' G for a new run (0.25)
//   --openings FILE    (../shared/data/openings.epd, or the same file in tests/data)
//   --option NAME=VAL  a UCI option for both engines, again for more (EvalNetwork=true)
//   --match COMMAND    what plays the games (scripts/referee)
//
// The whole run lives in DIR/state.json (default build/tune), written anew (a temporary file,
// then a rename) after every iteration, so a run stopped at any point goes on from its last
// finished iteration when started again with the same directory. The games of an unfinished
// iteration are lost, nothing else.
//
// Gains, with k the iteration from 0, y = (score A - score B) / games in [-1, 1]:
//   c_k = step / (k+1)^0.101                       the perturbation
//   a_k = a / (A+k+1)^0.602, a = G * step^2 * sqrt(games) * (A+1)^0.602
//   theta += a_k * y / (2 * c_k * delta), clamped to [min, max]
// The exponents are the usual ones. A batch's y is mostly noise of about 1/sqrt(games) at
// first, so a chosen this way moves a parameter by about G/2 of a step in the first
// iterations, and by less as a_k falls. G (--spsa-gain, 0.25 for a new run) keeps that noise
// small beside the steps: over hundreds of iterations the moves add up as a random walk, and
// with G = 2 a parameter drifts by several steps on noise alone. A (default 100, about a tenth of a run of 1000 iterations) keeps
// the early steps from being much larger than the later ones. Values stay real numbers in
// the state and are rounded only when handed to an engine.
//
// --match COMMAND runs COMMAND instead of scripts/referee, with the same arguments; it must
// print the referee's "score: engine A x - y engine B" line and exit 0.
'use strict';

const { spawn } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');

const TOP = path.resolve(__dirname, '..');
const ALPHA = 0.602;
const GAMMA = 0.101;
const STATE_VERSION = 1;

// A refusal or failure with its reason; code 2 for bad input, 1 for a match that failed.
class TuneError extends Error {
  constructor(message, code = 2) {
    super(message);
    this.code = code;
  }
}

// The parameter file: "name start min max step" a line, # comments.
function parseParams(text, file = 'params') {
  const params = [];
  const seen = new Map();
  const whole = (field, value, n) => {
    if (!/^[+-]?\d+$/.test(value)) throw new TuneError(`${file} line ${n}: ${field} "${value}" is not a whole number`);
    return parseInt(value, 10);
  };
  text.split(/\r?\n/).forEach((raw, i) => {
    const n = i + 1;
    const fields = raw.replace(/#.*/, '').trim().split(/\s+/).filter(Boolean);
    if (fields.length === 0) return;
    if (fields.length !== 5)
      throw new TuneError(`${file} line ${n}: ${fields.length} fields, want 5: name start min max step`);
    const [name, startText, minText, maxText, stepText] = fields;
    if (!/^[A-Za-z][A-Za-z0-9_]*$/.test(name))
      throw new TuneError(`${file} line ${n}: the name "${name}" must be letters, digits and _, starting with a letter`);
    const start = whole('start', startText, n), min = whole('min', minText, n), max = whole('max', maxText, n);
    if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(stepText)) throw new TuneError(`${file} line ${n}: step "${stepText}" is not a number`);
    const step = parseFloat(stepText);
    if (min > max) throw new TuneError(`${file} line ${n}: min ${min} is above max ${max}`);
    if (start < min || start > max) throw new TuneError(`${file} line ${n}: start ${start} is outside ${min}..${max}`);
    if (!(step > 0)) throw new TuneError(`${file} line ${n}: step ${stepText} must be above 0`);
    const lower = name.toLowerCase();  // UCI option names ignore case
    if (seen.has(lower)) throw new TuneError(`${file} line ${n}: ${name} is already on line ${seen.get(lower)}`);
    seen.set(lower, n);
    params.push({ name, start, min, max, step });
  });
  if (params.length === 0) throw new TuneError(`${file}: no parameters`);
  return params;
}

function parseArgs(argv) {
  const shared = path.resolve(TOP, '..', 'shared', 'data', 'openings.epd');
  const opts = {
    params: path.join(__dirname, 'params.txt'),
    state: path.join(TOP, 'build', 'tune'),
    engine: path.join(TOP, 'build', 'release', 'tuvrik'),
    games: null,  // 16 for a new run; a resumed run keeps its own
    tc: '8+0.08',
    nodes: 0,  // 0: play against the clock
    parallel: Math.max(1, os.cpus().length - 1),
    iterations: Infinity,
    seed: null,
    spsaA: null,
    spsaGain: null,
    // The project's openings; the repository keeps the same file for a checkout on its own.
    openings: fs.existsSync(shared) ? shared : path.join(TOP, 'tests', 'data', 'openings.epd'),
    options: [['EvalNetwork', 'true']],  // the tuned set is the network's
    match: path.join(TOP, 'scripts', 'referee'),
  };
  const count = (a, text, least) => {
    if (!/^\d+$/.test(text) || parseInt(text, 10) < least)
      throw new TuneError(`${a} wants a whole number of at least ${least}, not ${text}`);
    return parseInt(text, 10);
  };
  for (let i = 2; i < argv.length; ++i) {
    const a = argv[i];
    const next = () => {
      if (i + 1 >= argv.length) throw new TuneError(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--params') opts.params = path.resolve(next());
    else if (a === '--state') opts.state = path.resolve(next());
    else if (a === '--engine') opts.engine = path.resolve(next());
    else if (a === '--games') {
      opts.games = count(a, next(), 2);
      if (opts.games % 2) throw new TuneError('--games must be even: each opening is played with both colours');
    } else if (a === '--tc') {
      opts.tc = next();
      if (!/^\d+(\.\d+)?\+\d+(\.\d+)?$/.test(opts.tc)) throw new TuneError(`--tc wants BASE+INC in seconds, e.g. 8+0.08, not ${opts.tc}`);
    } else if (a === '--nodes') opts.nodes = count(a, next(), 1);
    else if (a === '--parallel') opts.parallel = count(a, next(), 1);
    else if (a === '--iterations') opts.iterations = count(a, next(), 1);
    else if (a === '--seed') opts.seed = count(a, next(), 0) >>> 0;
    else if (a === '--spsa-A') opts.spsaA = count(a, next(), 0);
    else if (a === '--spsa-gain') {
      const text = next();
      if (!/^\d*\.?\d+$/.test(text) || !(Number(text) > 0)) throw new TuneError(`--spsa-gain wants a positive number, not ${text}`);
      opts.spsaGain = Number(text);
    }
    else if (a === '--openings') opts.openings = path.resolve(next());
    else if (a === '--option') {
      const text = next(), eq = text.indexOf('=');
      if (eq <= 0) throw new TuneError(`an option is NAME=VALUE, not ${text}`);
      const name = text.slice(0, eq);
      opts.options = opts.options.filter(([n]) => n.toLowerCase() !== name.toLowerCase());
      opts.options.push([name, text.slice(eq + 1)]);
    } else if (a === '--match') opts.match = path.resolve(next());
    else if (a === '--help' || a === '-h') opts.help = true;
    else throw new TuneError(`unknown argument ${a}`);
  }
  return opts;
}

// The referee's generator, its state kept in the tuning state.
function nextRandom(state) {
  state.rng = (state.rng + 0x6d2b79f5) >>> 0;
  let t = state.rng;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}

const stateFile = (dir) => path.join(dir, 'state.json');

function writeState(dir, state) {
  const file = stateFile(dir), temp = `${file}.tmp`;
  const fd = fs.openSync(temp, 'w');
  fs.writeSync(fd, JSON.stringify(state, null, 1) + '\n');
  fs.fsyncSync(fd);
  fs.closeSync(fd);
  fs.renameSync(temp, file);
}

function newState(params, opts) {
  const seed = opts.seed !== null ? opts.seed : crypto.randomBytes(4).readUInt32LE(0);
  return {
    version: STATE_VERSION,
    seed,
    games: opts.games !== null ? opts.games : 16,
    A: opts.spsaA !== null ? opts.spsaA : 100,
    gain: opts.spsaGain !== null ? opts.spsaGain : 0.25,
    params,
    values: Object.fromEntries(params.map((p) => [p.name, p.start])),
    iteration: 0,
    rng: seed,
    log: [],
  };
}

// A saved run goes on only with the parameters it was started with; a range may be moved
// while the value stays inside it.
function resumeState(text, params, opts, file) {
  let state;
  try {
    state = JSON.parse(text);
  } catch (e) {
    throw new TuneError(`${file} cannot be read (${e.message}); move it away to start again`);
  }
  if (state.version !== STATE_VERSION) throw new TuneError(`${file} has version ${state.version}, this tuner writes ${STATE_VERSION}`);
  if (state.gain === undefined) state.gain = 2;  // runs saved before G was kept had G = 2
  const fresh = `: start a new run with another --state directory, or restore the parameter file`;
  const had = state.params.map((p) => p.name).join(' '), now = params.map((p) => p.name).join(' ');
  if (had !== now) throw new TuneError(`${file} was started with the parameters ${had}, the file now has ${now}${fresh}`);
  params.forEach((p, i) => {
    const old = state.params[i], value = state.values[p.name];
    if (p.step !== old.step) throw new TuneError(`${p.name}: the run was started with step ${old.step}, the file now says ${p.step}${fresh}`);
    if (value < p.min || value > p.max)
      throw new TuneError(`${p.name}: its current value ${value.toFixed(2)} is outside the file's new range ${p.min}..${p.max}${fresh}`);
    state.params[i] = { ...old, min: p.min, max: p.max };
  });
  for (const [option, given, kept] of [['--games', opts.games, state.games], ['--seed', opts.seed, state.seed],
                                       ['--spsa-A', opts.spsaA, state.A], ['--spsa-gain', opts.spsaGain, state.gain]])
    if (given !== null && given !== kept)
      throw new TuneError(`${file} was started with ${option} ${kept}, not ${given}: keep it, or start a new run with another --state directory`);
  return state;
}

const clamp = (x, p) => Math.min(p.max, Math.max(p.min, x));

// Runs the match, its output kept. A tuner stopped by a signal stops the match with it, rather
// than leave it playing games nobody will count.
function play(command, args) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    const run = { stdout: '', stderr: '', error: null, status: null, signal: null };
    child.stdout.on('data', (d) => { run.stdout += d; });
    child.stderr.on('data', (d) => { run.stderr += d; });
    child.on('error', (e) => { run.error = e; });
    const stop = (signal) => {
      child.kill('SIGTERM');
      console.error(`tune: stopped by ${signal}; the unfinished iteration is not counted`);
      process.exit(130);
    };
    process.once('SIGINT', stop).once('SIGTERM', stop);
    child.on('close', (status, signal) => {
      process.removeListener('SIGINT', stop).removeListener('SIGTERM', stop);
      Object.assign(run, { status, signal });
      resolve(run);
    });
  });
}

async function runMatch(opts, state, seed, plus, minus) {
  const pace = opts.nodes ? ['--nodes', String(opts.nodes)] : ['--tc', opts.tc];
  const args = [String(state.games), '--engine', opts.engine, '--engine-b', opts.engine, ...pace,
                '--parallel', String(opts.parallel), '--seed', String(seed), '--openings', opts.openings];
  for (const [n, v] of opts.options) args.push('--option', `${n}=${v}`);
  state.params.forEach((p, i) => args.push('--option-a', `${p.name}=${plus[i]}`, '--option-b', `${p.name}=${minus[i]}`));
  const run = await play(opts.match, args);
  const output = (run.stdout || '') + (run.stderr || '');
  fs.writeFileSync(path.join(opts.state, 'last-match.txt'), output);
  const why = run.error ? `could not run ${opts.match}: ${run.error.message}`
    : run.signal ? `${opts.match} was killed by ${run.signal}`
    : run.status !== 0 ? `${opts.match} failed with exit code ${run.status}` : null;
  const m = /^score: engine A (\d+(?:\.\d+)?) - (\d+(?:\.\d+)?) engine B$/m.exec(run.stdout || '');
  const problem = why || (!m ? `${opts.match} printed no score line`
    : parseFloat(m[1]) + parseFloat(m[2]) !== state.games ? `the match scored ${m[1]} + ${m[2]} games, not ${state.games}` : null);
  if (problem) {
    const failed = output.split('\n').filter((l) => /FAILED|referee: |^\s/.test(l)).slice(0, 20).join('\n');
    throw new TuneError(`iteration ${state.iteration + 1}: ${problem}; the iteration is not counted ` +
                        `(its output is in ${path.join(opts.state, 'last-match.txt')})${failed ? `\n${failed}` : ''}`, 1);
  }
  return [parseFloat(m[1]), parseFloat(m[2])];
}

const signed = (x, digits) => (x >= 0 ? '+' : '') + x.toFixed(digits);
const column = (s, n) => (String(s).length >= n ? String(s) : ' '.repeat(n - String(s).length) + s);

async function iterate(state, opts) {
  const k = state.iteration, started = Date.now();
  const seed = Math.floor(nextRandom(state) * 2147483648);
  const rows = state.params.map((p) => {
    const delta = nextRandom(state) < 0.5 ? -1 : 1;
    const c = p.step / Math.pow(k + 1, GAMMA);
    const a = state.gain * p.step * p.step * Math.sqrt(state.games) * Math.pow(state.A + 1, ALPHA) / Math.pow(state.A + k + 1, ALPHA);
    const old = state.values[p.name];
    return { p, delta, c, a, old, plus: Math.round(clamp(old + c * delta, p)), minus: Math.round(clamp(old - c * delta, p)) };
  });
  const pace = opts.nodes ? `${opts.nodes} nodes a move` : opts.tc;
  console.log(`iteration ${k + 1}: ${state.games} games at ${pace}, seed ${seed}`);
  console.log(`  rule: k = ${k}, A = ${state.A}, c = step/(k+1)^${GAMMA}, a = ${state.gain}*step^2*sqrt(games)*(A+1)^${ALPHA}/(A+k+1)^${ALPHA}, ` +
              `y = (score A - score B)/games, gradient = y/(2*c*delta), new = clamp(old + a*gradient, min, max)`);
  const [scoreA, scoreB] = await runMatch(opts, state, seed, rows.map((r) => r.plus), rows.map((r) => r.minus));
  const y = (scoreA - scoreB) / state.games;
  console.log(`  score: engine A ${scoreA} - ${scoreB} engine B, y = ${signed(y, 6)}`);
  console.log(`  ${'parameter'.padEnd(26)}${['delta', 'c', 'engine A', 'engine B', 'gradient', 'a', 'old', 'new'].map((h) => column(h, 14)).join('')}`);
  const entry = { iteration: k + 1, seed, tc: pace, score: [scoreA, scoreB], y, params: {} };
  for (const r of rows) {
    const gradient = y / (2 * r.c * r.delta);
    const value = clamp(r.old + r.a * gradient, r.p);
    state.values[r.p.name] = value;
    entry.params[r.p.name] = { delta: r.delta, c: r.c, a: r.a, plus: r.plus, minus: r.minus, gradient, old: r.old, new: value };
    const cells = [signed(r.delta, 0), r.c.toPrecision(6), r.plus, r.minus, (gradient >= 0 ? '+' : '') + gradient.toPrecision(6),
                   r.a.toPrecision(6), r.old.toFixed(4), value.toFixed(4)];
    console.log(`  ${r.p.name.padEnd(26)}${cells.map((s) => column(s, 14)).join('')}`);
  }
  entry.seconds = (Date.now() - started) / 1000;
  state.log.push(entry);
  state.iteration = k + 1;
  writeState(opts.state, state);
  console.log(`  saved iteration ${k + 1} to ${stateFile(opts.state)} (${entry.seconds.toFixed(1)} s)`);
}

async function main() {
  const opts = parseArgs(process.argv);
  if (opts.help) {
    // The head comment of this file is the help.
    const lines = fs.readFileSync(__filename, 'utf8').split('\n').slice(1);
    const head = lines.slice(0, lines.findIndex((l) => !l.startsWith('//')));
    console.log(head.map((l) => l.replace(/^\/\/ ?/, '')).join('\n'));
    return;
  }
  let text;
  try {
    text = fs.readFileSync(opts.params, 'utf8');
  } catch (e) {
    throw new TuneError(`cannot read the parameter file ${opts.params}: ${e.message}`);
  }
  const params = parseParams(text, path.relative(process.cwd(), opts.params) || opts.params);
  if (!fs.existsSync(opts.engine)) throw new TuneError(`no engine at ${opts.engine}`);
  if (!fs.existsSync(opts.openings)) throw new TuneError(`no openings file at ${opts.openings}`);
  fs.mkdirSync(opts.state, { recursive: true });
  const file = stateFile(opts.state);
  const state = fs.existsSync(file) ? resumeState(fs.readFileSync(file, 'utf8'), params, opts, file) : newState(params, opts);
  console.log(state.iteration ? `tune: going on from iteration ${state.iteration} of ${file} (seed ${state.seed})`
                              : `tune: a new run in ${file} (seed ${state.seed})`);
  for (let done = 0; done < opts.iterations; ++done) await iterate(state, opts);
}

if (require.main === module) {
  main().catch((e) => {
    if (!(e instanceof TuneError)) throw e;
    console.error(`tune: ${e.message}`);
    process.exit(e.code);
  });
}

module.exports = { parseParams, TuneError };

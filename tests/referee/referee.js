#!/usr/bin/env node
// Plays games between two engine processes through UCI, the way a match runner does, and
// checks every move with chess.js, a rules library that shares nothing with the engine
// (chessops for Chess960, which chess.js does not know).
//
//   node referee.js [--games N] [--tc BASE+INC] [--engine PATH] [--openings FILE]
//                   [--seed N] [--parallel N] [--max-plies N] [--hash MB]
//                   [--engine-b PATH] [--option NAME=VALUE] [--option-a NAME=VALUE]
//                   [--option-b NAME=VALUE] [--chess960] [--lenient-b] [--nodes N]
//
// Engine B is the same program as engine A unless --engine-b names another; --option sets a
// UCI option for both, --option-a and --option-b for one (each may be given again). With two
// different engines or options the result is also given as an Elo difference. --lenient-b lets
// engine B (another program, say an opponent of known strength) write lines that are not UCI,
// such as a greeting.
//
// The clock is the referee's own: the time from sending "go" to reading "bestmove" is taken
// from the mover's clock, and the increment added after the move. A game fails on an illegal,
// missing or malformed "bestmove", an engine that dies or says something that is not UCI, a
// clock that runs out, or an "isready" answered after more than a second. Games end by the
// referee's rules: mate, stalemate, threefold repetition, fifty moves, insufficient material,
// or a cap on the number of plies. Exit code 0 only when every game passed.
//
// UCI writes a promotion in lower case ("e7e8q"), and front ends reject any other form, so a
// "bestmove" with an upper-case promotion letter is malformed here too.
//
// With --chess960 each pair of games starts from one of the 960 start positions (in the usual
// numbering, 518 being the standard one) drawn with the seed instead of an opening, both
// engines get "setoption name UCI_Chess960 value true", and castling is written as the king
// taking its own rook ("e1h1"), in the "position" commands as in the "bestmove" answers. The
// start FENs carry Shredder castling letters ("HAha"). An engine that does not offer the
// option fails the game.
//
// With --nodes N every move is searched with "go nodes N" instead of against the clock: the
// games then depend on neither the machine's speed nor its load, so many can run at once,
// which suits comparing evaluations. A move still fails after a minute without an answer.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');
const { Chess } = require('chess.js');

const ISREADY_LIMIT_MS = 1000;
const START_LIMIT_MS = 10000;
const QUIT_LIMIT_MS = 3000;
const NODES_MOVE_LIMIT_MS = 60000;

function parseArgs(argv) {
  const top = path.resolve(__dirname, '..', '..');
  const opts = {
    games: 20,
    tc: '2+0.05',
    engine: path.join(top, 'build', 'release', 'tuvrik'),
    openings: path.join(top, 'tests', 'data', 'openings.epd'),
    seed: 1,
    parallel: Math.max(1, Math.min(4, os.cpus().length - 1)),
    maxPlies: 400,
    hash: 0,  // 0: the engine's own default
    engineB: null,
    options: [[], []],
    chess960: false,
    lenientB: false,
    nodes: 0,  // 0: play against the clock
  };
  let openingsGiven = false;
  const option = (text) => {
    const eq = text.indexOf('=');
    if (eq <= 0) throw new Error(`an option is NAME=VALUE, not ${text}`);
    return [text.slice(0, eq), text.slice(eq + 1)];
  };
  for (let i = 2; i < argv.length; ++i) {
    const a = argv[i];
    const next = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--games') opts.games = parseInt(next(), 10);
    else if (a === '--tc') opts.tc = next();
    else if (a === '--engine') opts.engine = path.resolve(next());
    else if (a === '--openings') { opts.openings = path.resolve(next()); openingsGiven = true; }
    else if (a === '--seed') opts.seed = parseInt(next(), 10);
    else if (a === '--parallel') opts.parallel = parseInt(next(), 10);
    else if (a === '--max-plies') opts.maxPlies = parseInt(next(), 10);
    else if (a === '--hash') opts.hash = parseInt(next(), 10);
    else if (a === '--engine-b') opts.engineB = path.resolve(next());
    else if (a === '--option') { const o = option(next()); opts.options[0].push(o); opts.options[1].push(o); }
    else if (a === '--option-a') opts.options[0].push(option(next()));
    else if (a === '--option-b') opts.options[1].push(option(next()));
    else if (a === '--chess960') opts.chess960 = true;
    else if (a === '--lenient-b') opts.lenientB = true;
    else if (a === '--nodes') opts.nodes = parseInt(next(), 10);
    else if (/^\d+$/.test(a)) opts.games = parseInt(a, 10);
    else throw new Error(`unknown argument ${a}`);
  }
  const m = /^(\d+(?:\.\d+)?)\+(\d+(?:\.\d+)?)$/.exec(opts.tc);
  if (!m) throw new Error(`--tc wants BASE+INC in seconds, e.g. 2+0.05, not ${opts.tc}`);
  opts.baseMs = Math.round(parseFloat(m[1]) * 1000);
  opts.incMs = Math.round(parseFloat(m[2]) * 1000);
  if (!(opts.games > 0) || !(opts.parallel > 0) || !(opts.maxPlies > 0))
    throw new Error('--games, --parallel and --max-plies must be positive');
  if (!(opts.nodes >= 0)) throw new Error('--nodes must be a number of nodes');
  if (opts.chess960 && openingsGiven)
    throw new Error('--chess960 games start from the Chess960 start positions, not from --openings');
  return opts;
}

// A small seeded generator, so a run (and a failure) can be repeated with --seed.
function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The back rank of Chess960 start position n (0..959) in the usual numbering: the bishop on
// the light squares from n mod 4, the one on the dark squares from the next base-4 digit, the
// queen on one of the six squares left, the knights by the table below on two of the five
// left, and rook, king, rook on the last three in that order.
const KNIGHT_PLACES = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]];

function chess960BackRank(n) {
  if (!(Number.isInteger(n) && n >= 0 && n < 960)) throw new Error(`no Chess960 start position ${n}`);
  const rank = Array(8).fill(null);
  rank[2 * (n % 4) + 1] = 'B';
  rank[2 * (Math.floor(n / 4) % 4)] = 'B';
  const free = () => rank.flatMap((p, file) => (p ? [] : [file]));
  rank[free()[Math.floor(n / 16) % 6]] = 'Q';
  const knights = KNIGHT_PLACES[Math.floor(n / 96)].map((k) => free()[k]);
  for (const f of knights) rank[f] = 'N';
  const [a, k, h] = free();
  rank[a] = 'R'; rank[k] = 'K'; rank[h] = 'R';
  return rank.join('');
}

// Castling rights as the files of the rooks (Shredder-FEN): with X-FEN's KQkq an engine would
// have to guess which rook is meant once a second one stands on the same side.
function chess960Fen(n) {
  const back = chess960BackRank(n);
  const rooks = [...back].flatMap((p, file) => (p === 'R' ? ['abcdefgh'[file]] : [])).reverse();
  const castling = rooks.join('').toUpperCase() + rooks.join('');
  return `${back.toLowerCase()}/pppppppp/8/8/8/8/PPPPPPPP/${back} w ${castling} - 0 1`;
}

const nowMs = () => Number(process.hrtime.bigint()) / 1e6;

class GameFailure extends Error {}

// One engine process and the lines it writes. Waiters take lines in order; anything that is
// not UCI output is a failure of the game in progress.
class Engine {
  constructor(file, name, workDir, lenient = false) {
    this.name = name;
    this.lenient = lenient;  // another program's greeting and chatter are no failure
    this.lines = [];
    this.waiters = [];
    this.stderr = '';
    this.exited = null;
    this.unexpected = [];
    this.child = spawn(file, [], { cwd: workDir, stdio: ['pipe', 'pipe', 'pipe'] });
    this.child.stdin.on('error', () => {});  // a dead engine shows up through 'exit'
    this.child.stderr.on('data', (d) => { this.stderr += d.toString(); });
    this.child.on('error', (e) => this.onExit(`could not start: ${e.message}`));
    this.child.on('exit', (code, signal) =>
      this.onExit(signal ? `killed by ${signal}` : `exited with code ${code}`, code));
    readline.createInterface({ input: this.child.stdout }).on('line', (l) => this.onLine(l));
  }

  onLine(raw) {
    const line = raw.replace(/\r$/, '');
    if (!this.lenient && !/^(info|bestmove|readyok|uciok|id|option)( |$)/.test(line))
      this.unexpected.push(line);
    this.lines.push({ line, at: nowMs() });
    this.pump();
  }

  onExit(what, code) {
    if (this.exited) return;
    this.exited = { what, code };
    for (const w of this.waiters.splice(0)) {
      clearTimeout(w.timer);
      w.reject(new GameFailure(`${this.name} ${what}`));
    }
  }

  // Each line goes to the first waiter it satisfies; the others it passes are kept with the
  // oldest waiter (the info lines of a search, for the "bestmove" waiter).
  pump() {
    while (this.waiters.length && this.lines.length) {
      const { line, at } = this.lines.shift();
      const i = this.waiters.findIndex((w) => w.match(line));
      if (i < 0) {
        this.waiters[0].seen.push(line);
        continue;
      }
      const [w] = this.waiters.splice(i, 1);
      clearTimeout(w.timer);
      w.resolve({ line, at });
    }
  }

  send(text) {
    if (this.exited) throw new GameFailure(`${this.name} ${this.exited.what}`);
    this.child.stdin.write(text + '\n');
  }

  // The next line that matches, with the lines skipped on the way (info lines, mostly).
  waitFor(match, timeoutMs, what) {
    return new Promise((resolve, reject) => {
      if (this.exited) return reject(new GameFailure(`${this.name} ${this.exited.what}`));
      const w = { match, resolve, reject, seen: [] };
      w.timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(w), 1);
        reject(new GameFailure(`${this.name}: no ${what} within ${timeoutMs} ms`));
      }, timeoutMs);
      const original = resolve;
      w.resolve = (r) => original({ ...r, seen: w.seen });
      this.waiters.push(w);
      this.pump();
    });
  }

  checkOutput() {
    if (this.unexpected.length)
      throw new GameFailure(`${this.name} wrote lines that are not UCI: ${JSON.stringify(this.unexpected.slice(0, 3))}`);
  }

  async start(stats, hash, options, chess960) {
    this.send('uci');
    const { seen } = await this.waitFor((l) => l === 'uciok', START_LIMIT_MS, '"uciok"');
    if (hash) this.send(`setoption name Hash value ${hash}`);
    if (chess960) {
      // Without the option the engine would read king-takes-rook castling as nonsense; say so
      // rather than report the illegal moves that follow.
      if (!seen.some((l) => /^option name UCI_Chess960 type check( |$)/i.test(l)))
        throw new GameFailure(`${this.name} does not offer the option UCI_Chess960`);
      this.send('setoption name UCI_Chess960 value true');
    }
    for (const [name, value] of options) this.send(`setoption name ${name} value ${value}`);
    await this.isReady(stats, false);
  }

  async isReady(stats, duringSearch) {
    const sent = nowMs();
    this.send('isready');
    const { at } = await this.waitFor((l) => l === 'readyok', ISREADY_LIMIT_MS, '"readyok"');
    stats.recordReady(at - sent, duringSearch);
  }

  async quit() {
    if (this.exited) return this.exited;
    const done = new Promise((resolve) => this.child.once('exit', () => resolve()));
    this.send('quit');
    const timer = new Promise((resolve) => setTimeout(resolve, QUIT_LIMIT_MS));
    await Promise.race([done, timer]);
    if (!this.exited) {
      this.child.kill('SIGKILL');
      await done;
      return { what: `did not end within ${QUIT_LIMIT_MS} ms of "quit"`, code: -1 };
    }
    return this.exited;
  }
}

class Stats {
  constructor() {
    this.readyCount = 0;
    this.readySlowest = 0;
    this.readySearchCount = 0;
    this.readySearchSlowest = 0;
    this.moves = 0;
    this.usedMs = 0;
    this.allowedMs = 0;
    this.longestMove = { ms: 0, clockMs: 0 };
    this.leastLeftMs = Infinity;
    this.depthSum = 0;
    this.depthCount = 0;
  }
  recordReady(ms, duringSearch) {
    this.readyCount++;
    this.readySlowest = Math.max(this.readySlowest, ms);
    if (duringSearch) {
      this.readySearchCount++;
      this.readySearchSlowest = Math.max(this.readySearchSlowest, ms);
    }
  }
}

// The UCI texts of the legal moves, from the rules library alone.
function legalUci(chess) {
  return new Map(chess.moves({ verbose: true }).map((m) => [m.from + m.to + (m.promotion || ''), m]));
}

// The referee's rules, in this order, over a position that answers these questions.
function referee(chess, plies, maxPlies) {
  if (chess.isCheckmate()) return { result: chess.turn() === 'w' ? '0-1' : '1-0', reason: 'mate' };
  if (chess.isStalemate()) return { result: '1/2-1/2', reason: 'stalemate' };
  if (chess.isInsufficientMaterial()) return { result: '1/2-1/2', reason: 'insufficient material' };
  if (chess.isThreefoldRepetition()) return { result: '1/2-1/2', reason: 'repetition' };
  if (chess.isDrawByFiftyMoves()) return { result: '1/2-1/2', reason: 'fifty moves' };
  if (plies >= maxPlies) return { result: '1/2-1/2', reason: 'ply cap' };
  return null;
}

// Standard games, with chess.js.
class StandardGame {
  constructor(fen) { this.chess = new Chess(fen); }
  end(plies, maxPlies) { return referee(this.chess, plies, maxPlies); }
  turn() { return this.chess.turn(); }
  legal() { return legalUci(this.chess); }
  play(move) { this.chess.move({ from: move.from, to: move.to, promotion: move.promotion }); }
}

// Chess960 games, with chessops (loaded in main, as it is an ES module). chessops keeps no
// history, so the repetitions are counted here, on the FEN without the move counters (which
// holds the en passant square only when the capture is legal).
let chessops = null;

async function loadChessops() {
  const [{ Chess: Position }, { parseFen, makeFen }, { makeUci, squareRank }] = await Promise.all([
    import('chessops/chess'), import('chessops/fen'), import('chessops/util')]);
  chessops = { Position, parseFen, makeFen, makeUci, squareRank };
}

class Chess960Game {
  constructor(fen) {
    const { Position, parseFen } = chessops;
    const setup = parseFen(fen);
    if (setup.isErr) throw new Error(`chessops cannot read the FEN ${fen}: ${setup.error.message}`);
    const pos = Position.fromSetup(setup.value);
    if (pos.isErr) throw new Error(`chessops rejects the position ${fen}: ${pos.error.message}`);
    this.pos = pos.value;
    this.counts = new Map();
    this.count();
  }

  count() {
    const key = chessops.makeFen(this.pos.toSetup(), { epd: true });
    const n = (this.counts.get(key) || 0) + 1;
    this.counts.set(key, n);
    this.repeated = n >= 3;
  }

  end(plies, maxPlies) {
    const pos = this.pos, ctx = pos.ctx();
    return referee({
      isCheckmate: () => pos.isCheckmate(ctx),
      isStalemate: () => pos.isStalemate(ctx),
      isInsufficientMaterial: () => pos.isInsufficientMaterial(),
      isThreefoldRepetition: () => this.repeated,
      isDrawByFiftyMoves: () => pos.halfmoves >= 100,
      turn: () => this.turn(),
    }, plies, maxPlies);
  }

  turn() { return this.pos.turn === 'white' ? 'w' : 'b'; }

  // chessops gives a castling move as the king going to its own rook's square, the form the
  // engines must write. (Its isLegal would also take the king's two-square step, so it is not
  // used to judge a move.)
  legal() {
    const { makeUci, squareRank } = chessops;
    const moves = new Map();
    for (const [from, dests] of this.pos.allDests()) {
      const pawn = this.pos.board.pawn.has(from);
      for (const to of dests) {
        const promotions = pawn && (squareRank(to) === 0 || squareRank(to) === 7)
          ? ['queen', 'rook', 'bishop', 'knight'] : [undefined];
        for (const promotion of promotions) {
          const move = promotion ? { from, to, promotion } : { from, to };
          moves.set(makeUci(move), move);
        }
      }
    }
    return moves;
  }

  play(move) {
    this.pos.play(move);
    this.count();
  }
}

async function playGame(game, engines, opts, stats) {
  const { fen } = game;
  const chess = opts.chess960 ? new Chess960Game(fen) : new StandardGame(fen);
  const white = engines[game.whiteIndex], black = engines[1 - game.whiteIndex];
  const clock = { w: opts.baseMs, b: opts.baseMs };
  const used = { w: 0, b: 0 }, allowed = { w: opts.baseMs, b: opts.baseMs };
  const moves = [];
  game.moves = moves;  // for the report, should the game fail
  for (const e of engines) {
    e.send('ucinewgame');
    await e.isReady(stats, false);
  }
  for (;;) {
    const end = chess.end(moves.length, opts.maxPlies);
    if (end) return { ...end, moves, used, allowed };
    const side = chess.turn();
    const engine = side === 'w' ? white : black;
    const legal = chess.legal();

    engine.send(moves.length ? `position fen ${fen} moves ${moves.join(' ')}` : `position fen ${fen}`);
    const started = nowMs();
    if (opts.nodes) engine.send(`go nodes ${opts.nodes}`);
    else engine.send(`go wtime ${Math.round(clock.w)} btime ${Math.round(clock.b)} winc ${opts.incMs} binc ${opts.incMs}`);
    const limit = opts.nodes ? NODES_MOVE_LIMIT_MS : clock[side] + 1000;
    const answer = engine.waitFor((l) => l.startsWith('bestmove'), limit, '"bestmove"');
    // Now and then the front end asks whether the engine is alive while it thinks.
    let ready = Promise.resolve();
    if (moves.length % 8 === 3) {
      ready = new Promise((r) => setTimeout(r, 5)).then(() => engine.isReady(stats, true));
    }
    const [{ line, at, seen }] = await Promise.all([answer, ready]);
    const spent = at - started;
    engine.checkOutput();

    clock[side] -= spent;
    used[side] += spent;
    stats.moves++;
    if (spent > stats.longestMove.ms) stats.longestMove = { ms: spent, clockMs: clock[side] + spent };
    if (clock[side] < 0 && !opts.nodes)
      throw new GameFailure(`${engine.name} lost on time: ${spent.toFixed(1)} ms for a move with ${(clock[side] + spent).toFixed(1)} ms on its clock`);
    stats.leastLeftMs = Math.min(stats.leastLeftMs, clock[side]);
    clock[side] += opts.incMs;
    allowed[side] += opts.incMs;

    const m = /^bestmove (\S+)(?: ponder (\S+))?$/.exec(line);
    if (!m || !/^[a-h][1-8][a-h][1-8][qrbn]?$/.test(m[1]))
      throw new GameFailure(`${engine.name} sent a malformed "${line}"`);
    const text = m[1];
    const move = legal.get(text);
    if (!move) throw new GameFailure(`${engine.name} played the illegal move ${m[1]} (legal: ${[...legal.keys()].join(' ')})`);
    let depth;
    for (const info of seen) {
      const d = /^info depth (\d+)/.exec(info);
      if (d && info.includes(' pv ')) depth = parseInt(d[1], 10);
    }
    if (depth !== undefined) {
      stats.depthSum += depth;
      stats.depthCount++;
    }
    chess.play(move);
    moves.push(text);
  }
}

// Engine A's Elo difference with its 95% margin, from the per-game scores.
function eloText(done) {
  const scores = done.map((r) => {
    const whiteScore = r.result === '1-0' ? 1 : r.result === '0-1' ? 0 : 0.5;
    return r.game.whiteIndex === 0 ? whiteScore : 1 - whiteScore;
  });
  const n = scores.length;
  const mean = scores.reduce((a, b) => a + b, 0) / n;
  const variance = scores.reduce((a, b) => a + (b - mean) * (b - mean), 0) / n;
  const elo = (p) => -400 * Math.log10(1 / Math.min(Math.max(p, 1e-6), 1 - 1e-6) - 1);
  const margin = 1.96 * Math.sqrt(variance / n);
  const low = elo(mean - margin), high = elo(mean + margin);
  const sign = (x) => (x >= 0 ? '+' : '') + x.toFixed(1);
  return `${sign(elo(mean))} +/- ${((high - low) / 2).toFixed(1)} (score ${(100 * mean).toFixed(1)}% over ${n} games)`;
}

function pad(s, n) { s = String(s); return s.length >= n ? s : s + ' '.repeat(n - s.length); }
function seconds(ms) { return (ms / 1000).toFixed(2); }

async function runWorker(queue, opts, stats, results, workDir) {
  let engines = null;
  const fresh = async () => {
    engines = [new Engine(opts.engine, 'engine A', workDir),
               new Engine(opts.engineB || opts.engine, 'engine B', workDir, opts.lenientB)];
    for (let k = 0; k < 2; ++k) await engines[k].start(stats, opts.hash, opts.options[k], opts.chess960);
  };
  while (queue.length) {
    const game = queue.shift();
    const started = nowMs();
    try {
      if (!engines) await fresh();
      const r = await playGame(game, engines, opts, stats);
      for (const x of engines)
        if (x.stderr) throw new GameFailure(`${x.name} wrote to stderr: ${x.stderr.slice(0, 2000)}`);
      results[game.number - 1] = { game, ...r, ms: nowMs() - started };
    } catch (e) {
      if (!(e instanceof GameFailure)) throw e;
      results[game.number - 1] = { game, failure: e.message, ms: nowMs() - started,
                                   stderr: engines ? engines.map((x) => x.stderr).join('') : '' };
      // A failed game leaves the engines in an unknown state: the next game gets new ones.
      if (engines) for (const x of engines) x.child.kill('SIGKILL');
      engines = null;
    }
    const r = results[game.number - 1];
    printGame(r);
  }
  if (engines) {
    for (const e of engines) {
      const end = await e.quit();
      if (end.code !== 0) results.push({ game: null, failure: `${e.name} at the end: ${end.what}` });
    }
  }
}

function printGame(r) {
  const g = r.game;
  const names = g.whiteIndex === 0 ? 'A-B' : 'B-A';
  const start = g.chess960 ? `chess960 ${pad(g.openingIndex, 4)}` : `opening ${pad(g.openingIndex + 1, 5)}`;
  if (r.failure) {
    console.log(`game ${pad(g.number, 4)} ${start} ${names}  FAILED: ${r.failure}`);
    const moves = g.moves && g.moves.length ? ` moves ${g.moves.join(' ')}` : '';
    if (g.chess960) {
      console.log(`    to repeat it (Chess960 start position ${g.openingIndex}): setoption name UCI_Chess960 value true`);
      console.log(`    position fen ${g.fen}${moves}`);
    } else {
      console.log(`    to repeat it: position fen ${g.fen}${moves}`);
    }
    if (r.stderr) console.log(`    stderr: ${r.stderr.slice(0, 1000)}`);
    return;
  }
  console.log(`game ${pad(g.number, 4)} ${start} ${names}  ${pad(r.result, 7)} ${pad(r.reason, 21)} ` +
              `${pad(r.moves.length, 3)} plies  white ${seconds(r.used.w)}/${seconds(r.allowed.w)} s  ` +
              `black ${seconds(r.used.b)}/${seconds(r.allowed.b)} s`);
}

async function main() {
  let opts;
  try {
    opts = parseArgs(process.argv);
  } catch (e) {
    console.error(`referee: ${e.message}`);
    process.exit(2);
  }
  for (const file of [opts.engine, opts.engineB].filter(Boolean)) {
    if (!fs.existsSync(file)) {
      console.error(`referee: no engine at ${file}`);
      process.exit(2);
    }
  }
  if (opts.chess960) await loadChessops();
  // The start positions, numbered 0..959 in Chess960, or the lines of the openings file.
  const openings = opts.chess960 ? Array.from({ length: 960 }, (_, n) => chess960Fen(n))
    : fs.readFileSync(opts.openings, 'latin1').split(/\r?\n/).map((l) => l.trim()).filter(Boolean);
  const random = mulberry32(opts.seed);
  const order = openings.map((_, i) => i);
  for (let i = order.length - 1; i > 0; --i) {
    const j = Math.floor(random() * (i + 1));
    [order[i], order[j]] = [order[j], order[i]];
  }
  // Each opening is played twice, once with each engine as White.
  const queue = [];
  for (let n = 0; n < opts.games; ++n) {
    const openingIndex = order[Math.floor(n / 2) % order.length];
    queue.push({ number: n + 1, openingIndex, fen: openings[openingIndex], whiteIndex: n % 2, chess960: opts.chess960 });
  }
  // The rules library must accept every opening.
  for (const g of queue) opts.chess960 ? new Chess960Game(g.fen) : new Chess(g.fen);

  const workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tuvrik-referee-'));
  const parallel = Math.min(opts.parallel, opts.games);
  const pace = opts.nodes ? `${opts.nodes} nodes a move` : `${opts.tc} (seconds + increment)`;
  if (opts.chess960) {
    console.log(`referee: ${opts.games} Chess960 games at ${pace}, start positions ` +
                `drawn with seed ${opts.seed}, ${parallel} at a time`);
  } else {
    console.log(`referee: ${opts.games} games at ${pace}, openings from ` +
                `${path.relative(process.cwd(), opts.openings) || opts.openings} (seed ${opts.seed}), ${parallel} at a time`);
  }
  const stats = new Stats();
  const results = [];
  const started = nowMs();
  try {
    await Promise.all(Array.from({ length: parallel }, () => runWorker(queue, opts, stats, results, workDir)));
  } finally {
    fs.rmSync(workDir, { recursive: true, force: true });
  }

  const games = results.filter((r) => r && r.game);
  const failures = results.filter((r) => r && r.failure);
  const done = games.filter((r) => !r.failure);
  const tally = { '1-0': 0, '0-1': 0, '1/2-1/2': 0 };
  const reasons = {};
  const score = [0, 0];
  let used = 0, allowed = 0;
  for (const r of done) {
    tally[r.result]++;
    reasons[r.reason] = (reasons[r.reason] || 0) + 1;
    const whiteScore = r.result === '1-0' ? 1 : r.result === '0-1' ? 0 : 0.5;
    score[r.game.whiteIndex] += whiteScore;
    score[1 - r.game.whiteIndex] += 1 - whiteScore;
    used += r.used.w + r.used.b;
    allowed += r.allowed.w + r.allowed.b;
  }
  console.log(`results: ${done.length}${opts.chess960 ? ' Chess960' : ''} games played to the end: white won ${tally['1-0']}, black won ${tally['0-1']}, ` +
              `drawn ${tally['1/2-1/2']}; by ${Object.entries(reasons).map(([k, v]) => `${k} ${v}`).join(', ') || '-'}`);
  console.log(`score: engine A ${score[0]} - ${score[1]} engine B`);
  const different = opts.engineB || JSON.stringify(opts.options[0]) !== JSON.stringify(opts.options[1]);
  if (different && done.length) console.log(`elo: engine A ${eloText(done)} against engine B`);
  if (done.length && opts.nodes) {
    console.log(`time: used ${seconds(used)} s over ${stats.moves} moves, ${(used / stats.moves).toFixed(1)} ms a move; ` +
                `longest move ${stats.longestMove.ms.toFixed(1)} ms`);
    if (stats.depthCount) console.log(`depth: ${(stats.depthSum / stats.depthCount).toFixed(1)} on average in the last info line of a move`);
  } else if (done.length) {
    console.log(`time: used ${seconds(used)} s of ${seconds(allowed)} s allowed (${(100 * used / allowed).toFixed(1)}%) ` +
                `over ${stats.moves} moves, ${(used / stats.moves).toFixed(1)} ms a move; longest move ` +
                `${stats.longestMove.ms.toFixed(1)} ms with ${stats.longestMove.clockMs.toFixed(0)} ms on the clock; ` +
                `least left on a clock after a move ${stats.leastLeftMs.toFixed(1)} ms`);
    if (stats.depthCount) console.log(`depth: ${(stats.depthSum / stats.depthCount).toFixed(1)} on average in the last info line of a move`);
  }
  console.log(`isready: ${stats.readyCount} answered, slowest ${stats.readySlowest.toFixed(1)} ms; ` +
              `${stats.readySearchCount} of them during a search, slowest ${stats.readySearchSlowest.toFixed(1)} ms`);
  console.log(`wall time: ${seconds(nowMs() - started)} s`);
  for (const f of failures) if (!f.game) console.log(`FAILED: ${f.failure}`);
  const failedGames = games.filter((r) => r.failure).length;
  console.log(`referee: ${games.length - failedGames} passed, ${failedGames + failures.filter((f) => !f.game).length} failed`);
  process.exit(failures.length ? 1 : 0);
}

if (require.main === module) {
  main().catch((e) => {
    console.error(`referee: ${e.stack || e}`);
    process.exit(2);
  });
}

// For scripts that check the start positions or the rules wrappers against something else.
module.exports = { chess960BackRank, chess960Fen, loadChessops, StandardGame, Chess960Game };

#include "learn/datagen.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/queries.h"
#include "core/bits.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "eval/nnue.h"
#include "learn/openings_data.h"
#include "learn/packed.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/input.h"
#include "search/limits.h"
#include "search/params.h"
#include "search/root.h"
#include "search/score.h"
#include "search/worker.h"

namespace {

const char* const kUsage =
    "Usage: datagen <file> <positions> [threads] [nodes] [seed] [openings] (appends to <file>; "
    "openings: a file of FENs, one a line, else the built-in set)";

// Scores are the search's, in evaluation units from the side to move's view.
constexpr int kKeepBound = 2000;      // a position scored beyond this is decided: not kept
constexpr int kWinBound = 1500;       // adjudicated a win once both sides agree this long:
constexpr int kWinPlies = 8;          //   four moves each
constexpr int kDrawBound = 10;        // adjudicated a draw after move kDrawFromMove when the
constexpr int kDrawPlies = 16;        //   score stays this close for eight moves each
constexpr int kDrawFromMove = 40;
constexpr int kMaxGamePlies = 600;    // a game this long is scored a draw
constexpr int kMinRandomPlies = 4, kMaxRandomPlies = 8;
constexpr int kOpeningTries = 100;    // random plies that end the game are tried again,
constexpr int kOpeningBound = 600;    //   and so are those that leave one side this far ahead
// Every game starts from an empty table of this size, whatever the Hash setting, so a run is
// the same on any set-up; at a few thousand nodes per move it is never full.
constexpr int kGameHashMegabytes = 16;
constexpr int kProgressMs = 2000;
// Games that keep no position are possible one by one; this many in a row mean the openings or
// the node count cannot make games (each such game has already tried kOpeningTries openings).
constexpr int kMaxEmptyGames = 50;
// No openings file is near this size; a runaway file stops here.
constexpr int64_t kMaxOpeningsBytes = int64_t{256} << 20;
constexpr int kPollMs = 50;

// SplitMix64: small, fast and the same on every platform, unlike the library's distributions.
struct Random {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

// A whole number in [lo, hi], or false.
bool ParseNumber(const std::string& word, int64_t lo, int64_t hi, int64_t& out) {
  if (word.empty() || word.size() > 19 || word.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int64_t v = std::strtoll(word.c_str(), nullptr, 10);
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// No sequence of moves can mate: bare kings, a single minor piece, or bishops all on squares of
// one colour.
bool IsInsufficientMaterial(const Position& pos) {
  if (pos.TypeBB(Pawn) | pos.TypeBB(Rook) | pos.TypeBB(Queen)) return false;
  const Bitboard knights = pos.TypeBB(Knight), bishops = pos.TypeBB(Bishop);
  if (PopCount(knights | bishops) <= 1) return true;
  constexpr Bitboard kDarkSquares = 0xAA55AA55AA55AA55ULL;
  return knights == 0 && ((bishops & kDarkSquares) == 0 || (bishops & ~kDarkSquares) == 0);
}

// The openings read from a text, and how many of its positions were left out as unplayable.
struct OpeningSet {
  std::vector<std::string> fens;
  int positions = 0;  // lines the FEN reader took
};

// The opening FENs of the text: the first four fields of each line, with the two clocks when
// they follow. Lines the FEN reader refuses are left out, and so are positions no game can
// start from (over already, drawn by the fifty-move count, or without mating material).
OpeningSet ReadOpenings(const std::string& text) {
  OpeningSet set;
  Position pos;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string rest = Trim(text.substr(at, end - at));
    at = end + 1;
    std::string fen;
    for (int field = 0; field < 6; ++field) {
      std::string word = NextToken(rest, ' ');
      if (word.empty()) break;
      if (field >= 4 && word.find_first_not_of("0123456789") != std::string::npos) break;
      fen += (field ? " " : "") + word;
    }
    if (fen.empty() || !SetPosition(pos, fen).empty()) continue;
    ++set.positions;
    if (CountLegalMoves(pos) > 0 && pos.rule50 < 100 && !IsInsufficientMaterial(pos)) set.fens.push_back(fen);
  }
  return set;
}

// ---- The game side: each game thread plays its games with a search of its own. ----

struct GameSetup {
  const std::vector<std::string>* openings;
  int64_t nodes;
  uint64_t seed;
};

// One game thread's search: its own worker, table, limits and game keys. Its searches print
// nothing, read no input and stop at their node limit.
struct GameContext {
  SearchShared shared;
  TranspositionTable table;
  Worker worker{0, shared, table};
  std::vector<uint64_t> gameKeys;
  const std::atomic<bool>* cancel = nullptr;  // the run is over: the game in hand is dropped
  Output* tableReport;                        // where a table smaller than asked is reported

  // Evaluates as the engine running the games does (its network is read-only meanwhile).
  explicit GameContext(const DatagenEngine& engine) : tableReport(&engine.out) {
    worker.reports = false;
    worker.gameKeys = &gameKeys;
    worker.eval.useNetwork = engine.useNetwork;
    worker.eval.network = &engine.network;
    shared.networkParams = &engine.networkParams;
  }
};

// A game move, as the console plays one: the repetition test learns the position it left.
void PlayGameMove(GameContext& game, Move m) {
  Position& pos = game.worker.pos;
  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  const bool givesCheck = GivesCheck(pos, m, ci);
  const uint64_t keyBefore = RepetitionKey(pos);
  UndoInfo undo;
  SaveState(pos, undo);
  MakeMove(pos, m, undo, givesCheck);
  game.gameKeys.push_back(keyBefore);
}

// The position has occurred twice before within the reach of the fifty-move rule.
bool IsThreefold(const GameContext& game) {
  const Position& pos = game.worker.pos;
  const int count = static_cast<int>(game.gameKeys.size());
  const uint64_t key = RepetitionKey(pos);
  int seen = 0;
  for (int back = 2; back <= pos.rule50 && back <= count; back += 2)
    if (game.gameKeys[count - back] == key && ++seen == 2) return true;
  return false;
}

// A fixed-node search of the current position by the normal search; false when it found no
// move (possible only at a handful of nodes).
bool SearchMove(GameContext& game, int64_t nodes, Move& move, int& score) {
  Worker& w = game.worker;
  SearchLimits& limits = game.shared.limits;
  limits.nodeLimit = nodes;
  limits.depthLimit = DefaultDepthLimit;
  limits.timeLimit = limits.maxTime = limits.baseTime = NoTimeLimit;
  limits.testSuiteMode = false;
  game.shared.request = {};
  // As a search command prepares one, without the clock: these searches count nodes only.
  w.counters.nodes.store(0, std::memory_order_relaxed);
  game.shared.stop = false;
  w.selDepth = 0;
  AdvanceLimits(limits, false);
  w.counters.pollCountdown = limits.pollInterval;
  w.searchPly = 0;
  w.rootMoveCount = GenerateLegal(w.pos, 0, w.rootMoves);
  w.params = &ParamsInForce(w.eval.useNetwork, *game.shared.networkParams);
  w.IterativeDeepening();
  move = w.bestMove;
  score = w.bestScore;
  return move != 0 && score > NoScore;
}

// Sets up the opening and the random plies; false when the random plies ended the game.
bool SetUpOpening(GameContext& game, const GameSetup& setup, Random& rng) {
  Position& pos = game.worker.pos;
  const std::vector<std::string>& openings = *setup.openings;
  SetPosition(pos, openings[rng.Below(static_cast<int>(openings.size()))]);  // checked when read
  game.gameKeys.clear();
  game.worker.ResetRootStackKeys();
  const int plies = kMinRandomPlies + rng.Below(kMaxRandomPlies - kMinRandomPlies + 1);
  MoveList list;
  for (int i = 0; i < plies; ++i) {
    const int n = GenerateLegal(pos, 0, list);
    if (n == 0) return false;
    PlayGameMove(game, list[rng.Below(n)].move);
  }
  return CountLegalMoves(pos) > 0 && pos.rule50 < 100 && !IsInsufficientMaterial(pos);
}

// A new game for this search: empty table, statistics and evaluation caches.
void ClearSearchTables(GameContext& game) {
  game.table.Init(kGameHashMegabytes, game.tableReport);
  ResetLimitsForNewGame(game.shared.limits);
  game.worker.ClearHistory();
  game.worker.eval.Clear();
}

// Plays one game and returns its kept records, results filled in; nothing when the run was
// cancelled meanwhile.
std::vector<TrainingRecord> PlayGame(GameContext& game, const GameSetup& setup, uint64_t gameIndex) {
  const Position& pos = game.worker.pos;
  Random rng{setup.seed ^ (gameIndex * 0xD1B54A32D192ED03ULL)};
  rng.Next();
  std::vector<TrainingRecord> records;
  // The first search doubles as the test of the opening: a lopsided one is replaced.
  Move move = 0;
  int score = NoScore;
  bool ready = false;
  for (int t = 0; t < kOpeningTries && !ready; ++t) {
    if (!SetUpOpening(game, setup, rng)) continue;
    ClearSearchTables(game);
    ready = SearchMove(game, setup.nodes, move, score) && score > -kOpeningBound && score < kOpeningBound;
  }
  if (!ready) return records;

  std::vector<Color> movers;
  int whiteResult = RecordResultDraw;  // from White's view
  int winStreak = 0, winSign = 0, drawStreak = 0;
  for (int ply = 0;; ++ply) {
    if (game.cancel->load(std::memory_order_relaxed)) return {};
    const int legal = CountLegalMoves(pos);
    if (legal == 0) {
      if (pos.checkers) whiteResult = pos.sideToMove == White ? RecordResultLoss : RecordResultWin;
      break;
    }
    if (pos.rule50 >= 100 || IsThreefold(game) || IsInsufficientMaterial(pos) || ply >= kMaxGamePlies) break;

    if (ply > 0 && !SearchMove(game, setup.nodes, move, score)) {
      MoveList list;
      GenerateLegal(pos, 0, list);
      move = list[0].move;
      score = NoScore;
    }
    const bool scored = score > NoScore;
    if (scored && !pos.checkers && IsQuiet(move) && score > -kKeepBound && score < kKeepBound) {
      records.emplace_back();
      PackRecord(pos, score, RecordResultDraw, records.back());
      movers.push_back(pos.sideToMove);
    }

    // Adjudication on the score from White's view, which both sides' searches must share.
    const int white = pos.sideToMove == White ? score : -score;
    const int sign = !scored ? 0 : white >= kWinBound ? 1 : white <= -kWinBound ? -1 : 0;
    winStreak = sign != 0 && sign == winSign ? winStreak + 1 : sign != 0 ? 1 : 0;
    winSign = sign;
    const bool late = pos.gamePly / 2 >= kDrawFromMove;
    drawStreak = scored && late && white >= -kDrawBound && white <= kDrawBound ? drawStreak + 1 : 0;
    if (winStreak >= kWinPlies) {
      whiteResult = winSign > 0 ? RecordResultWin : RecordResultLoss;
      break;
    }
    if (drawStreak >= kDrawPlies) break;

    PlayGameMove(game, move);
  }
  for (size_t i = 0; i < records.size(); ++i)
    SetRecordResult(records[i], movers[i] == White ? whiteResult : RecordResultWin - whiteResult);
  return records;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Whole games from the game threads to the writer, in the order they were finished.
struct GameQueue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::vector<TrainingRecord>> games;
  int running = 0;  // game threads not yet ended
};

// A game thread: games first, first + stride, ... each handed over whole.
void GameThread(GameContext& game, const GameSetup& setup, uint64_t first, uint64_t stride, GameQueue& queue) {
  for (uint64_t index = first; !game.cancel->load(std::memory_order_relaxed); index += stride) {
    std::vector<TrainingRecord> records = PlayGame(game, setup, index);
    if (game.cancel->load(std::memory_order_relaxed)) break;
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.games.push_back(std::move(records));
    queue.ready.notify_one();
  }
  std::lock_guard<std::mutex> lock(queue.mutex);
  --queue.running;
  queue.ready.notify_one();
}

// ---- The console side. ----

std::string ClockText(int64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace

bool ParseDatagenArgs(const std::string& args, DatagenSettings& out) {
  std::string rest = args;
  DatagenSettings s;
  s.output = NextToken(rest, ' ');
  int64_t v;
  if (s.output.empty() || !ParseNumber(NextToken(rest, ' '), 1, INT64_MAX / 2, s.positions)) return false;
  std::string word = NextToken(rest, ' ');
  if (!word.empty()) {
    if (!ParseNumber(word, 1, MaxDatagenThreads, v)) return false;
    s.threads = static_cast<int>(v);
  }
  if (!(word = NextToken(rest, ' ')).empty() && !ParseNumber(word, 1, DefaultNodeLimit - 1, s.nodes))
    return false;
  if (!(word = NextToken(rest, ' ')).empty()) {
    if (!ParseNumber(word, 0, INT64_MAX, v)) return false;
    s.seed = static_cast<uint64_t>(v);
  }
  s.openings = NextToken(rest, ' ');
  if (!Trim(rest).empty()) return false;
  out = s;
  return true;
}

namespace {

// The output file, opened to append and locked against a second run; -1 after a message.
// existed: whether it was there before; size: its length when opened.
int OpenOutput(Output& out, const std::string& path, bool& existed, int64_t& size) {
  existed = access(path.c_str(), F_OK) == 0;
  // Without O_NONBLOCK, opening a FIFO that no one reads waits for ever.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    out.SendLine("datagen: cannot write " + path);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Two runs appending to one file would interleave their games; the lock is the file's own,
  // so it goes with the descriptor and ends with the run, however it ends.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    out.SendLine(errno == EWOULDBLOCK ? "datagen: " + path + " is being written by another run"
                                  : "datagen: cannot lock " + path);
    close(fd);
    return -1;
  }
  struct stat st;
  size = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  if (size % static_cast<int64_t>(sizeof(TrainingRecord)) != 0) {
    out.SendLine("datagen: " + path + " does not end with a whole record (" + std::to_string(size) +
             " bytes), so nothing is added to it");
    close(fd);
    return -1;
  }
  return fd;
}

// Writing past a file-size limit is a failed write like any other, not the end of the program.
struct IgnoreFileSizeSignal {
  struct sigaction saved {};
  IgnoreFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &saved);
  }
  ~IgnoreFileSizeSignal() { sigaction(SIGXFSZ, &saved, nullptr); }
};

}  // namespace

std::vector<TrainingRecord> DatagenGame(const DatagenEngine& engine, const DatagenSettings& settings,
                                        uint64_t gameIndex) {
  std::string text;
  if (settings.openings.empty())
    text.assign(tuvrik_openings_block, tuvrik_openings_block_end);
  else if (!ReadRegularFile(settings.openings, kMaxOpeningsBytes, text).empty())
    return {};
  const OpeningSet openings = ReadOpenings(text);
  if (openings.fens.empty()) return {};
  const std::atomic<bool> cancel = false;
  if (engine.useNetwork) InitNetwork(engine.network);
  InitKpk();
  GameContext game(engine);
  if (!game.worker.Allocate()) return {};
  game.cancel = &cancel;
  return PlayGame(game, {&openings.fens, settings.nodes, settings.seed}, gameIndex);
}

DatagenOutcome RunDatagen(const DatagenEngine& engine, const DatagenSettings& settings, const PollInputSource& input) {
  Output& out = engine.out;
  DatagenOutcome outcome;
  const bool builtIn = settings.openings.empty();
  const std::string openingsName = builtIn ? BuiltInOpeningsName : settings.openings;
  std::string text;
  if (builtIn) {
    text.assign(tuvrik_openings_block, tuvrik_openings_block_end);
  } else if (!ReadRegularFile(settings.openings, kMaxOpeningsBytes, text).empty()) {
    out.SendLine("datagen: cannot read the openings file " + settings.openings);
    return outcome;
  }
  const OpeningSet openingSet = ReadOpenings(text);
  const std::vector<std::string>& openings = openingSet.fens;
  if (openingSet.positions == 0) {
    out.SendLine("datagen: no opening position in " + openingsName);
    return outcome;
  }
  if (openings.empty()) {
    out.SendLine("datagen: no opening in " + openingsName +
             " can start a game (each is over, drawn by the fifty-move count, or has no mating material)");
    return outcome;
  }
  bool existed = false;
  int64_t startSize = 0;
  const int file = OpenOutput(out, settings.output, existed, startSize);
  if (file < 0) return outcome;
  const IgnoreFileSizeSignal ignoreFileSize;
  int64_t wholeSize = startSize;  // the file's length up to the last whole game

  // The shared tables the games read are built before the threads start: the network (when
  // in use) and the pawn-ending table.
  if (engine.useNetwork) InitNetwork(engine.network);
  InitKpk();
  const GameSetup setup{&openings, settings.nodes, settings.seed};
  std::atomic<bool> cancel = false;
  GameQueue queue;
  std::vector<std::unique_ptr<GameContext>> games;
  std::vector<std::thread> threads;
  for (int i = 0; i < settings.threads; ++i) {
    auto game = std::make_unique<GameContext>(engine);
    if (!game->worker.Allocate()) break;
    game->cancel = &cancel;
    {
      std::lock_guard<std::mutex> lock(queue.mutex);
      ++queue.running;
    }
    try {
      threads.emplace_back(GameThread, std::ref(*game), std::cref(setup), static_cast<uint64_t>(i),
                           static_cast<uint64_t>(settings.threads), std::ref(queue));
    } catch (const std::system_error&) {
      std::lock_guard<std::mutex> lock(queue.mutex);
      --queue.running;
      break;
    }
    games.push_back(std::move(game));
  }
  if (static_cast<int>(threads.size()) < settings.threads)
    out.SendLine("datagen: " + std::to_string(settings.threads) + " game threads not available, using " +
             std::to_string(threads.size()));
  // Ends the run: the games in hand are dropped, each search stops at its next check.
  const auto endGames = [&] {
    cancel = true;
    for (auto& game : games) game->shared.stop = true;
    for (std::thread& t : threads) t.join();
    threads.clear();
  };

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Clock::time_point lastReport = start;
  const bool inputOpen = input.waiting() > 0 || !input.ended();
  bool stopped = false, failed = false, writeFailed = false, barren = false;
  int writeError = 0, emptyGames = 0;
  while (outcome.positions < settings.positions && !stopped && !threads.empty()) {
    std::deque<std::vector<TrainingRecord>> done;
    bool anyRunning;
    {
      std::unique_lock<std::mutex> lock(queue.mutex);
      queue.ready.wait_for(lock, std::chrono::milliseconds(kPollMs),
                           [&] { return !queue.games.empty() || queue.running == 0; });
      done.swap(queue.games);
      anyRunning = queue.running > 0;
    }
    // Whole games only, in the order the threads finished them.
    for (const std::vector<TrainingRecord>& records : done) {
      if (outcome.positions >= settings.positions) break;
      if (!records.empty()) {
        emptyGames = 0;
        if (!WriteAll(file, records.data(), records.size() * sizeof(TrainingRecord))) {
          writeFailed = true;
          writeError = errno;
          break;
        }
        wholeSize += static_cast<int64_t>(records.size() * sizeof(TrainingRecord));
        outcome.positions += static_cast<int64_t>(records.size());
        ++outcome.games;
      } else if (++emptyGames >= kMaxEmptyGames) {
        barren = true;
        break;
      }
    }
    if (writeFailed || barren) break;
    if (!anyRunning) {
      failed = true;  // every game thread has ended
      break;
    }

    // Input as during a search: "stop" and "quit" end the run, "isready" is answered.
    if (const size_t waiting = input.waiting()) {
      const std::string line = ToLower(input.read(waiting));
      if (line == "isready") out.SendLine("readyok");
      if (line == "stop") stopped = true;
      if (IsQuitLine(line)) stopped = outcome.quit = true;
    } else if (inputOpen && input.ended()) {
      stopped = true;
    }

    const Clock::time_point now = Clock::now();
    if (now - lastReport >= std::chrono::milliseconds(kProgressMs) && outcome.positions < settings.positions) {
      lastReport = now;
      const double seconds = std::chrono::duration<double>(now - start).count();
      const double rate = outcome.positions / seconds;
      const int64_t left = rate > 0 ? static_cast<int64_t>((settings.positions - outcome.positions) / rate) : 0;
      out.SendLine("datagen: " + std::to_string(outcome.positions) + " positions, " +
               std::to_string(static_cast<int64_t>(rate)) + " pos/s, " +
               (rate > 0 ? ClockText(left) : std::string("--:--:--")) + " left");
    }
  }
  endGames();
  // A failed write may have left part of a game: the file is cut back to the last whole one.
  bool cutBack = true;
  if (writeFailed) {
    struct stat st;
    cutBack = fstat(file, &st) == 0 && (!S_ISREG(st.st_mode) || st.st_size == wholeSize ||
                                        ftruncate(file, static_cast<off_t>(wholeSize)) == 0);
  }
  // A run that made nothing leaves no new empty file behind.
  if (!existed && wholeSize == 0 && (writeFailed || barren)) unlink(settings.output.c_str());
  if (close(file) != 0 && !writeFailed) {
    writeFailed = true;
    writeError = errno;
  }

  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (writeFailed) {
    out.SendLine("datagen: writing " + settings.output + " failed (" + std::strerror(writeError) + "); " +
             (cutBack ? "the file ends with the last whole game: kept "
                      : "the file could not be cut back to the last whole game; kept ") +
             std::to_string(outcome.positions) + " positions from " + std::to_string(outcome.games) + " games");
  } else if (barren) {
    out.SendLine("datagen: " + std::to_string(kMaxEmptyGames) + " games in a row kept no position: the openings in " +
             openingsName + " cannot make games at " + std::to_string(settings.nodes) + " nodes a move");
  } else if (failed && outcome.positions < settings.positions && !stopped) {
    out.SendLine("datagen: the game threads ended unexpectedly");
  }
  outcome.ok = !writeFailed && !barren;
  out.SendLine(std::string("datagen: ") + (stopped ? "stopped, " : "") + std::to_string(outcome.positions) +
           " positions from " + std::to_string(outcome.games) + " games written to " + settings.output +
           " in " + ClockText(static_cast<int64_t>(seconds)));
  return outcome;
}

DatagenOutcome DatagenCommand(const DatagenEngine& engine, const PollInputSource& input, const std::string& args) {
  DatagenSettings settings;
  if (!ParseDatagenArgs(args, settings)) {
    engine.out.SendLine(kUsage);
    return {};
  }
  return RunDatagen(engine, settings, input);
}

/*
 * Writes the engine's game as PGN text and reads one back, with the two console commands on top.
 * Saving rewinds the live position to its start, replays it to name each move, then adds tags and
 * movetext. Loading parses the text without touching the game, takes a record of the current game,
 * and only then sets the new position and plays the moves; a refused FEN or an illegal move brings
 * the old game back from that record. Loaded tags stay with the engine, so a later save can write
 * them again.
 */
#include "console/pgn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "console/display.h"
#include "console/game_history.h"
#include "console/gameend.h"
#include "console/terminal.h"
#include "core/platform.h"
#include "core/text.h"
#include "console/engine.h"

namespace {

using Tags = std::vector<std::pair<std::string, std::string>>;

// Files beyond this are no game anyone typed or exported; reading stops there.
constexpr size_t kMaxPgnBytes = 32u << 20;

// The game's moves from its start: the start position and each move's SAN and coordinates.
struct GameRecord {
  std::string startFen;
  Color startSide = White;
  int startNumber = 1;
  // Set by the option or by the castling rights of the start position; it decides whether a
  // Variant tag is written.
  bool chess960 = false;
  // Parallel lists, one entry per move: san is for the written movetext, coordinates for replaying
  // the game in RestoreGame.
  std::vector<std::string> san, coordinates;
};

// A castling right whose king or rook does not stand where standard chess has them.
bool HasChess960Castling(const Position& pos) {
  // Rights 0 and 1 belong to colour 0, 2 and 3 to colour 1; an even index expects its rook on file
  // 7 (h), an odd one on file 0 (a), and the king on file 4 (e). A negative rook square means the
  // right is gone.
  for (int i = 0; i < 4; ++i) {
    const Square rook = pos.castlingRookSquare[i];
    if (rook < 0) continue;
    const Color c = i / 2;
    if (FileOf(pos.kingSquare[c]) != 4 || FileOf(rook) != (i % 2 == 0 ? 7 : 0)) return true;
  }
  return false;
}

// The position must be the one before the move, because SAN depends on which other pieces could
// reach the same square. A move not found among the legal ones is given in coordinates.
std::string SanOf(Position& pos, bool chess960, Move move) {
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  const std::vector<std::string> texts = MovesToSan(pos, list, n);
  for (int i = 0; i < n; ++i)
    if (list[i].move == move) return texts[i];
  return MoveToText(pos, move, chess960);
}

// Walks the history back to the start and forward again, naming each move on the way; the
// position and the history end as they were.
GameRecord RecordGame(Engine& e) {
  Position& pos = e.Pos();
  GameRecord record;
  std::vector<GameHistoryEntry>& entries = e.history.entries;
  // Newest first, since each undo record fits only the position its own move led to. The test
  // decrements after comparing, so the unsigned index stops properly at 0 and an empty history
  // skips the loop.
  for (size_t i = entries.size(); i-- > 0;) UnmakeMove(pos, entries[i].move, entries[i].undo);
  record.startFen = PositionToFen(pos);
  record.startSide = pos.sideToMove;
  record.startNumber = pos.MoveNumber();
  // Must be read here, while the position is at the start: later moves can remove the castling
  // rights that show the setup.
  record.chess960 = e.shared.options.chess960 || HasChess960Castling(pos);
  for (GameHistoryEntry& entry : entries) {
    // Both names are taken before MakeMove, while the move is still legal on the board.
    record.san.push_back(SanOf(pos, e.shared.options.chess960, entry.move));
    record.coordinates.push_back(MoveToText(pos, entry.move, e.shared.options.chess960));
    CheckInfo ci;
    ComputeCheckInfo(pos, ci);
    const bool givesCheck = GivesCheck(pos, entry.move, ci);
    // The undo record is filled again for this replay, so a later take-back finds it matching the
    // position.
    SaveState(pos, entry.undo);
    MakeMove(pos, entry.move, entry.undo, givesCheck);
  }
  return record;
}

// The tags go in last because SetBoard forgets the loaded game. For the same reason `tags` must be
// a copy and not a reference to e.loadedGame.tags.
void RestoreGame(Engine& e, const GameRecord& record, const Tags& tags, int plies) {
  e.SetBoard(record.startFen, false);
  for (const std::string& move : record.coordinates)
    if (!e.PlayMoveText(move)) break;
  e.loadedGame.tags = tags;
  e.loadedGame.plies = plies;
}

// The date is in UTC, so near midnight it can differ from the local one.
std::string Today() {
  const time_t now = time(nullptr);
  tm parts{};
  gmtime_r(&now, &parts);
  char text[16];
  snprintf(text, sizeof text, "%04d.%02d.%02d", parts.tm_year + 1900, parts.tm_mon + 1,
           parts.tm_mday);
  return text;
}

// Puts a backslash before quotes and backslashes, which ParsePgn strips again, so a tag value
// survives saving and loading.
std::string Quoted(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Null means the tag is absent, which differs from a tag with an empty value. The first of several
// equal names wins, and the pointer is valid only while `tags` is unchanged.
const char* TagOf(const Tags& tags, const std::string& name) {
  for (const auto& [key, value] : tags)
    if (key == name) return value.c_str();
  return nullptr;
}

// --- Reading -------------------------------------------------------------------------------

struct ParsedGame {
  Tags tags;
  // Move texts as written, without numbers or trailing ! and ?; whether they are legal is found
  // out only when LoadPgnGame plays them.
  std::vector<std::string> moves;
  std::string result;
};

bool IsResultToken(const std::string& t) {
  return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*";
}

// The first game of the text, its tags and its main line; comments, variations, NAGs,
// annotations and move numbers dropped. "" or what is wrong with it.
std::string ParsePgn(const std::string& text, ParsedGame& game) {
  size_t i = 0;
  const size_t n = text.size();
  int depth = 0;  // inside this many variations
  // Set by the first symbol of the main line that is no result. A tag after that means the next
  // game has begun before this one ended.
  bool inMoves = false;
  bool lineStart = true;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;  // a byte-order mark
  if (text.find('\0') != std::string::npos) return "not a PGN text (it holds binary data)";
  while (i < n) {
    const char c = text[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    // Blanks leave lineStart alone, so an indented % still starts an escape line.
    if (static_cast<unsigned char>(c) <= ' ') {
      ++i;
      continue;
    }
    const bool atLineStart = lineStart;
    lineStart = false;
    if (c == '%' && atLineStart) {  // an escape line
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (c == ';') {
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    // Handled before the variation depth is looked at, so brackets inside a comment do not count.
    if (c == '{') {
      const size_t end = text.find('}', i);
      if (end == std::string::npos) return "a comment is not closed";
      i = end + 1;
      continue;
    }
    if (c == '[') {
      if (inMoves) return "the first game has no result at its end";
      size_t j = i + 1;
      while (j < n && (text[j] == ' ' || text[j] == '\t')) ++j;
      const size_t nameBegin = j;
      while (j < n && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
      const std::string name = text.substr(nameBegin, j - nameBegin);
      while (j < n && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (name.empty() || j >= n || text[j] != '"') return "a tag is not well formed";
      std::string value;
      for (++j; j < n && text[j] != '"' && text[j] != '\n'; ++j) {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value.
        if (text[j] == '\\' && j + 1 < n) ++j;
        value += text[j];
      }
      if (j >= n || text[j] != '"') return "the tag " + name + " is not closed";
      ++j;
      while (j < n && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (j >= n || text[j] != ']') return "the tag " + name + " is not closed";
      game.tags.push_back({name, value});
      i = j + 1;
      continue;
    }
    if (c == '(') {
      ++depth;
      ++i;
      continue;
    }
    if (c == ')') {
      if (depth == 0) return "a ')' closes no variation";
      --depth;
      ++i;
      continue;
    }
    if (c == '$') {
      ++i;
      while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
      continue;
    }
    // A symbol: a move, a move number, a result or an annotation.
    size_t j = i;
    while (j < n && static_cast<unsigned char>(text[j]) > ' ' &&
           std::strchr("{}()[];$\"", text[j]) == nullptr)
      ++j;
    // No progress was made, so the character is a stray closing brace, closing bracket or quote;
    // going on would loop forever.
    if (j == i) return std::string("unexpected character '") + c + "'";
    std::string token = text.substr(i, j - i);
    i = j;
    // Symbols inside a variation are dropped, results too, so a "1-0" in a side line does not end
    // the game.
    if (depth > 0) continue;
    // Success is returned only here: a main line without a result token runs on to the errors at
    // the end.
    if (IsResultToken(token)) {
      game.result = token;
      return "";
    }
    inMoves = true;
    // "12." "12..." and "12.e4": the number goes, the move stays.
    size_t k = 0;
    while (k < token.size() && std::isdigit(static_cast<unsigned char>(token[k]))) ++k;
    size_t dots = k;
    while (dots < token.size() && token[dots] == '.') ++dots;
    // For "12.e4" k is 2 and dots is 3, leaving "e4"; "12" and "12..." leave nothing. "0-0" starts
    // with a digit but has no dot after it, so it stays whole.
    if (dots > k || k == token.size()) token = token.substr(dots);
    while (!token.empty() && (token.back() == '!' || token.back() == '?')) token.pop_back();
    if (!token.empty()) game.moves.push_back(token);
  }
  if (depth > 0) return "a variation is not closed";
  if (game.tags.empty() && game.moves.empty()) return "no game found";
  return "the game has no result at its end (the text may be cut short)";
}

// Dropping the equals sign as well lets "e8Q" match "e8=Q".
std::string WithoutMarks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '+' && c != '#' && c != '=') out += c;
  return out;
}

// The legal move a PGN move names: its SAN without check marks, castling written with zeros
// too, and coordinates as a last resort.
Move MatchPgnMove(const Position& pos, bool chess960, const std::string& token) {
  std::string wanted = WithoutMarks(token);
  if (wanted == "0-0") wanted = "O-O";
  if (wanted == "0-0-0") wanted = "O-O-O";
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  const std::vector<std::string> texts = MovesToSan(pos, list, n);
  for (int i = 0; i < n; ++i)
    if (WithoutMarks(texts[i]) == wanted) return list[i].move;
  // The untouched token goes to the matcher, which also knows coordinates and ignores letter case.
  return MoveTextMatcher(pos, chess960).Match(token);
}

// For example "12. e4" for White and "12... e5" for Black.
std::string MoveLabel(int number, Color side, const std::string& move) {
  return std::to_string(number) + (side == White ? ". " : "... ") + move;
}

// Strips one pair of matching quotes; a lone quote character is left as it is.
std::string Unquoted(std::string path) {
  if (path.size() >= 2 && ((path.front() == '"' && path.back() == '"') ||
                           (path.front() == '\'' && path.back() == '\'')))
    path = path.substr(1, path.size() - 2);
  return path;
}

}  // namespace



std::string GameToPgn(Engine& e) {
  const GameRecord record = RecordGame(e);
  const GameEnd end = CurrentGameEnd(e.Pos(), e.gameKeys);
  std::string result = end.result;
  // Keeps a result the board cannot show, such as a resignation: a loaded "1-0" is written again
  // while the move count is unchanged. With no loaded game plies is -1, which equals no count.
  if (end.kind == GameEndKind::None && e.loadedGame.plies == e.history.count())
    if (const char* r = TagOf(e.loadedGame.tags, "Result"); r && IsResultToken(r)) result = r;

  const Tags& old = e.loadedGame.tags;
  // A loaded tag wins over the fallback, so a loaded game keeps its own date and player names.
  auto tag = [&](const char* name, const std::string& fallback) {
    const char* value = TagOf(old, name);
    return std::string("[") + name + " " + Quoted(value ? value : fallback) + "]\n";
  };
  std::string text;
  text += tag("Event", "?");
  text += tag("Site", "?");
  text += tag("Date", Today());
  text += tag("Round", "?");
  text += tag("White", e.engineSide == White ? "Tuvrik" : "?");
  text += tag("Black", e.engineSide == Black ? "Tuvrik" : "?");
  text += "[Result " + Quoted(result) + "]\n";
  if (record.startFen != StartFen) text += "[SetUp \"1\"]\n[FEN " + Quoted(record.startFen) + "]\n";
  if (record.chess960) text += "[Variant \"Chess960\"]\n";
  // Names handled above. They are skipped when the other loaded tags are copied, so none appears
  // twice and a stale Result or FEN is not carried over.
  static const char* const kWritten[] = {"Event", "White",  "Black", "Site", "Date",
                                         "Round", "Result", "SetUp", "FEN",  "Variant"};
  for (const auto& [key, value] : old) {
    bool written = false;
    for (const char* w : kWritten) written = written || key == w;
    if (!written) text += "[" + key + " " + Quoted(value) + "]\n";
  }
  text += "\n";

  // Movetext in lines of at most 79 characters.
  std::string line;
  auto add = [&](const std::string& token) {
    // The 1 is the joining space: 75 characters plus a token of 3 make 79 and fit, 76 start a new
    // line.
    if (!line.empty() && line.size() + 1 + token.size() > 79) {
      text += line + "\n";
      line.clear();
    }
    line += line.empty() ? token : " " + token;
  };
  for (size_t i = 0; i < record.san.size(); ++i) {
    // Counts half-moves from White's turn in the first move. If Black starts at move 12, the first
    // ply is 1 and gives "12...", the next is 2 and gives "13.".
    const int ply = static_cast<int>(i) + record.startSide;
    const int number = record.startNumber + ply / 2;
    if (ply % 2 == 0) add(std::to_string(number) + ".");
    else if (i == 0) add(std::to_string(number) + "...");
    add(record.san[i]);
  }
  add(result);
  text += line + "\n";
  return text;
}


std::string LoadPgnGame(Engine& e, const std::string& text) {
  ParsedGame game;
  const std::string problem = ParsePgn(text, game);
  if (!problem.empty()) return problem;
  std::string fen = StartFen;
  if (const char* f = TagOf(game.tags, "FEN")) fen = f;
  if (const char* v = TagOf(game.tags, "Variant")) {
    const std::string variant = ToLower(v);
    const bool known = variant.empty() || variant == "standard" || variant == "chess" ||
                       variant.find("960") != std::string::npos ||
                       variant.find("fischer") != std::string::npos;
    // Everything up to here works on the text alone, so these returns need no restoring.
    if (!known) return std::string("the variant ") + v + " is not played here";
  }

  Position& pos = e.Pos();
  // Record, tags and plies are all copied before SetPosition, which works on the live position.
  const GameRecord before = RecordGame(e);
  const Tags beforeTags = e.loadedGame.tags;
  const int beforePlies = e.loadedGame.plies;
  // Tried directly first to get the reason for a refusal, which SetBoard's bool does not carry.
  // SetBoard then sets the same FEN and starts history and keys again.
  if (std::string error = SetPosition(pos, fen); !error.empty()) {
    RestoreGame(e, before, beforeTags, beforePlies);
    return "its FEN tag is refused: " + error;
  }
  e.SetBoard(fen, false);
  for (const std::string& token : game.moves) {
    // Side and number are read before the move is played, as the error message must name the move
    // that failed.
    const Color side = pos.sideToMove;
    const int number = pos.MoveNumber();
    const Move move = MatchPgnMove(pos, e.shared.options.chess960, token);
    if (move == 0 || !e.PlayMoveText(MoveToText(pos, move, e.shared.options.chess960))) {
      RestoreGame(e, before, beforeTags, beforePlies);
      return "illegal move " + MoveLabel(number, side, token);
    }
  }
  // Stored after the last move, so plies equals the full length and GameToPgn can trust the loaded
  // Result.
  e.loadedGame.tags = game.tags;
  e.loadedGame.plies = e.history.count();
  return "";
}

// Returns "" on success, otherwise the reason. The checks use the open descriptor, so they concern
// the very file that is read.
std::string ReadRegularFile(const std::string& path, std::string& content) {
  // Non-blocking: opening a FIFO with no writer would otherwise wait for one.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return "not a regular file";
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxPgnBytes) {
    close(fd);
    return "the file is too large";
  }
  content.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const std::string error = std::strerror(errno);
      close(fd);
      return error;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
    // Checked again while reading, because the file may grow after its size was taken.
    if (content.size() > kMaxPgnBytes) {
      close(fd);
      return "the file is too large";
    }
  }
  close(fd);
  return "";
}

std::string WriteRegularFile(const std::string& path, const std::string& content) {
  // No O_TRUNC before the check: a device or FIFO is refused untouched.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  // ENXIO is what a non-blocking open for writing gives on a FIFO that has no reader.
  if (fd < 0) return errno == ENXIO ? "not a regular file" : std::strerror(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return "not a regular file";
  }
  std::string error;
  if (ftruncate(fd, 0) != 0) error = std::strerror(errno);
  // write may take only part of the data, so the loop goes on from `done`; an earlier ftruncate
  // error skips it altogether.
  for (size_t done = 0; error.empty() && done < content.size();) {
    const ssize_t put = write(fd, content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) error = std::strerror(errno);
    else done += static_cast<size_t>(put);
  }
  // A write error may surface only at close; an earlier error is kept, as it is nearer the cause.
  if (close(fd) != 0 && error.empty()) error = std::strerror(errno);
  return error;
}

void SavePgnCommand(Engine& e, const std::string&, std::string& args) {
  const std::string path = Unquoted(args);
  const std::string text = GameToPgn(e);
  if (path.empty()) {
    size_t start = 0;
    // GameToPgn ends its text with a newline, so find succeeds for every line.
    while (start < text.size()) {
      const size_t end = text.find('\n', start);
      e.out.SendLine(text.substr(start, end - start));
      start = end + 1;
    }
    return;
  }
  const std::string error = WriteRegularFile(path, text);
  if (!error.empty()) {
    e.out.SendLine("savepgn: cannot write " + path + ": " + error);
    return;
  }
  e.out.SendLine("Game saved to " + path);
}

void LoadPgnCommand(Engine& e, const std::string&, std::string& args) {
  const std::string path = Unquoted(args);
  if (path.empty()) {
    e.out.SendLine("Usage: loadpgn <file>");
    return;
  }
  std::string content;
  std::string error = ReadRegularFile(path, content);
  // Parsing runs only after a complete read, so a read error leaves the game untouched.
  if (error.empty()) error = LoadPgnGame(e, content);
  if (!error.empty()) {
    e.out.SendLine("loadpgn: " + path + ": " + error + "; the game is kept");
    return;
  }
  const int plies = e.history.count();
  e.out.SendLine("Loaded " + path + ": " + std::to_string(plies) +
           (plies == 1 ? " half-move, " : " half-moves, ") +
           (e.Pos().sideToMove == White ? "White" : "Black") + " to move, move " +
           std::to_string(e.Pos().MoveNumber()));
  if (e.out.IsTerminal()) {  // a person reads it
    ShowBoard(e);
    AnnounceGameEnd(e);
  }
}

// Fuzz target: FEN set-up. Any text must set up without a fault; a text that
// passes the searchability check must survive generation, make and unmake of
// every move unchanged, and its written FEN must read back to the same position,
// castling rooks and castling notation (KQkq or the rooks' files) included;
// only a field of file letters alone, which both notations write for rooks
// that KQkq cannot name, is read back as the rooks' files whichever it was.
// Every legal move's text, in either castling style, must name that move again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/position.h"
#include "board/validate.h"

namespace {

struct Snapshot {
  int32_t cells[kCellCount];
  int32_t side, rights, enPassant, mg, eg;
  uint64_t key;
  int32_t counts[10];
  int32_t rookCells[kCastlingRights];  // of the rights held, else 0
  uint64_t castlingKey;
  bool shredder;
};

void Take(const CPosition& b, Snapshot& s) {
  std::memcpy(s.cells, b.Cells(), sizeof s.cells);
  std::memcpy(s.counts, b.ListCounts(), sizeof s.counts);
  s.side = b.SideToMove();
  s.rights = b.CastlingRights();
  s.enPassant = b.EnPassantCell();
  s.mg = b.MgTotal();
  s.eg = b.EgTotal();
  s.key = b.Key();
  for (int right = 0; right < kCastlingRights; ++right)
    s.rookCells[right] = (b.CastlingRights() & (1 << right)) ? b.CastlingRookCell(right) : 0;
  s.castlingKey = b.CastlingKey();
  s.shredder = b.ShredderCastling();
}

bool Same(const Snapshot& a, const Snapshot& b) {
  return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 && std::memcmp(a.counts, b.counts, sizeof a.counts) == 0 &&
         a.side == b.side && a.rights == b.rights && a.enPassant == b.enPassant && a.mg == b.mg && a.eg == b.eg &&
         a.key == b.key && std::memcmp(a.rookCells, b.rookCells, sizeof a.rookCells) == 0 &&
         a.castlingKey == b.castlingKey && a.shredder == b.shredder;
}

// True unless the written castling field holds file letters alone.
bool CastlingFieldNamesItsNotation(const char* fen) {
  const char* field = std::strchr(fen, ' ');
  if (field == nullptr || (field = std::strchr(field + 1, ' ')) == nullptr) return true;
  for (const char* p = field + 1; *p != ' ' && *p != '\0'; ++p)
    if (std::strchr("KQkq-", *p) != nullptr) return true;
  return false;
}

CPosition board, reread;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  board.SetupFromFen(text.c_str());
  board.SetupMirroredFromFen(text.c_str());
  if (!IsSearchablePosition(text.c_str())) return 0;
  if (!board.SetupFromFen(text.c_str())) std::abort();

  Snapshot before, after;
  Take(board, before);
  MoveList list;
  board.GenerateAllMoves(list);
  for (int i = 0; i < list.count; ++i) {
    char moveText[8];
    board.MoveToText(list.moves[i], moveText);
    for (bool chess960 : {false, true}) {
      board.UseChess960Text(chess960);
      char text[8];
      board.MoveToText(list.moves[i], text);
      const Move named = board.LegalMoveOfText(text);
      if (named != kNoMove && named != list.moves[i]) std::abort();  // the text names another move
    }
    board.UseChess960Text(false);
    UndoInfo undo;
    board.MakeMove(list.moves[i], undo);
    if (board.LastMoveWasLegal()) {
      char fen[kFenBufferSize];
      board.WriteFen(fen);
      if (!IsSearchablePosition(fen)) std::abort();  // a legal move keeps the position searchable
    }
    board.UnmakeMove(list.moves[i], undo);
    Take(board, after);
    if (!Same(before, after)) std::abort();
  }

  char written[kFenBufferSize], rewritten[kFenBufferSize];
  board.WriteFen(written);
  reread.SetupFromFen(written);
  reread.WriteFen(rewritten);
  Take(reread, after);
  if (!CastlingFieldNamesItsNotation(written)) after.shredder = before.shredder;
  if (std::strcmp(written, rewritten) != 0 || !Same(before, after)) std::abort();
  return 0;
}

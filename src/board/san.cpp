// Standard algebraic notation of a legal move.
#include "board/san.h"

namespace {

// Turns one move into algebraic text by first proving it is legal on the board, then building the
// text, then playing the move briefly to learn whether it gives check or mate. The move list
// generated for the legality test is reused to find rival pieces that could reach the same square.
// Everything read from the cells has to be read before the move is made.
constexpr char kPromotionLetters[4] = {'N', 'B', 'R', 'Q'};
constexpr int kKingSideColumn = 6;  // the king's destination column when castling short

char PieceLetter(int kind) {
  switch (kind) {
    case kKnight: return 'N';
    case kBishop: return 'B';
    case kRook: return 'R';
    case kQueen: return 'Q';
    case kKing: return 'K';
    default: return '\0';
  }
}

// How much of the origin square a piece move needs: other legal moves of the
// same piece kind to the same square decide it. Returns the characters to
// write (0, 1 or 2) into `text`.
int Disambiguation(CPosition& board, const MoveList& list, Move move, char* text) {
  const int from = FromCell(move);
  bool rival = false, rivalOnFile = false, rivalOnRank = false;
  for (int i = 0; i < list.count; ++i) {
    const Move other = list.moves[i];
    const int otherFrom = FromCell(other);
    // Comparing whole cell codes matches colour and kind together; the origin test skips the move
    // itself.
    if (otherFrom == from || ToCell(other) != ToCell(move) || board.Cells()[otherFrom] != board.Cells()[from]) continue;
    // A pinned piece that cannot legally go there forces no extra characters.
    if (!IsLegalMove(board, other)) continue;
    rival = true;
    if (ColumnOfCell(otherFrom) == ColumnOfCell(from)) rivalOnFile = true;
    if (RowOfCell(otherFrom) == RowOfCell(from)) rivalOnRank = true;
  }
  if (!rival) return 0;
  int written = 0;
  const char file = static_cast<char>('a' + ColumnOfCell(from));
  const char rank = static_cast<char>('1' + RowOfCell(from));
  // The file is preferred even when rivals share neither file nor rank: knights on b1 and f3 give
  // Nbd2, rooks on a1 and a5 give R1a3. Both characters are needed only when rivals share each,
  // perhaps two different ones.
  if (!rivalOnFile) {
    text[written++] = file;
  } else if (!rivalOnRank) {
    text[written++] = rank;
  } else {
    text[written++] = file;
    text[written++] = rank;
  }
  return written;
}

}  // namespace

bool MoveToSan(CPosition& board, Move move, char* buffer) {
  MoveList list;
  board.GenerateAllMoves(list);
  bool generated = false;
  for (int i = 0; i < list.count && !generated; ++i) generated = list.moves[i] == move;
  if (!generated || !IsLegalMove(board, move)) return false;

  char text[kSanBufferSize + 4];
  int length = 0;
  const int from = FromCell(move), to = ToCell(move);
  const int kind = KindOf(board.Cells()[from]);
  if (IsCastling(move)) {
    for (const char* c = ColumnOfCell(to) == kKingSideColumn ? "O-O" : "O-O-O"; *c != '\0'; ++c) text[length++] = *c;
  } else {
    // An en passant capture lands on an empty cell, so the cell test alone would miss it.
    const bool capture = board.Cells()[to] != kEmpty || IsEnPassant(move);
    if (kind == kPawn) {
      if (capture) text[length++] = static_cast<char>('a' + ColumnOfCell(from));
    } else {
      text[length++] = PieceLetter(kind);
      length += Disambiguation(board, list, move, text + length);
    }
    if (capture) text[length++] = 'x';
    text[length++] = static_cast<char>('a' + ColumnOfCell(to));
    text[length++] = static_cast<char>('1' + RowOfCell(to));
    const int lastRow = ColourOf(board.Cells()[from]) == kWhite ? 7 : 0;
    if (kind == kPawn && RowOfCell(to) == lastRow) {
      text[length++] = '=';
      text[length++] = kPromotionLetters[PromotionBits(move)];
    }
  }

  UndoInfo undo;
  board.MakeMove(move, undo);
  // With the move made, the opponent is to move, so both calls concern the opponent's king and
  // replies.
  if (board.InCheck()) text[length++] = HasLegalMove(board) ? '+' : '#';
  board.UnmakeMove(move, undo);

  for (int i = 0; i < length; ++i) buffer[i] = text[i];
  buffer[length] = '\0';
  return true;
}

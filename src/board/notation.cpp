// Move notation: coordinate text for the protocol, and standard algebraic
// notation for test files.
#include <atomic>
#include <cctype>
#include <cstring>

#include "board/position.h"

namespace {

// A coordinate move text: origin, destination, a promotion letter, the end.
constexpr std::size_t kMoveTextSize = 6;
constexpr char kPromotionLetters[4] = {'n', 'b', 'r', 'q'};
constexpr int kLongestSan = 7;  // exd8=Q+

bool IsCheckMark(char c) { return c == '+' || c == '#'; }

// Piece kind of an upper-case algebraic letter; 0 for anything else, "P" included.
int KindOfSanLetter(char c) {
  switch (c) {
    case 'B': return kBishop;
    case 'K': return kKing;
    case 'N': return kKnight;
    case 'Q': return kQueen;
    case 'R': return kRook;
    default: return 0;
  }
}

// The cell named by a file letter and a rank digit, or 0 when either is off the board.
int SanCell(char file, char rank) {
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return 0;
  return CellAt(rank - '1', file - 'a');
}

// What an algebraic move asks for: the piece on the origin, the destination,
// and optional origin file, origin rank (1-8, 0 when absent) and promotion kind.
struct SanRequest {
  int piece = 0;
  int toCell = 0;
  int originFile = 0;
  int originRank = 0;
  int promotionKind = 0;
};

// A disambiguator digit names the origin rank, any other character an origin file.
void ReadDisambiguator(SanRequest& request, char c) {
  if (c >= '0' && c <= '9')
    request.originRank = c - '0';
  else
    request.originFile = c - 'a' + 1;
}

// Reads the non-castling forms by length; false when the text matches no form.
bool ReadSan(const char* s, int length, Colour side, SanRequest& r) {
  const int pawn = kPawn | side;
  auto piece = [side](char c) { return KindOfSanLetter(c) ? (KindOfSanLetter(c) | side) : 0; };
  // "Nx.." names a piece; a file letter before "x" names a pawn's origin file.
  auto captureBy = [&](char c) {
    r.piece = piece(c);
    if (r.piece == 0) {
      r.piece = pawn;
      r.originFile = c - 'a' + 1;
    }
  };
  switch (length) {
    case 2:
      r.piece = pawn;
      r.toCell = SanCell(s[0], s[1]);
      return true;
    case 3:
      if (IsCheckMark(s[2])) {
        r.piece = pawn;
        r.toCell = SanCell(s[0], s[1]);
      } else {
        r.piece = piece(s[0]);
        r.toCell = SanCell(s[1], s[2]);
      }
      return true;
    case 4:
      if (s[1] == 'x') {
        captureBy(s[0]);
        r.toCell = SanCell(s[2], s[3]);
      } else if (s[2] == '=') {
        r.piece = pawn;
        r.toCell = SanCell(s[0], s[1]);
        r.promotionKind = KindOfSanLetter(s[3]);
      } else if (IsCheckMark(s[3])) {
        r.piece = piece(s[0]);
        r.toCell = SanCell(s[1], s[2]);
      } else {
        r.piece = piece(s[0]);
        ReadDisambiguator(r, s[1]);
        r.toCell = SanCell(s[2], s[3]);
      }
      return true;
    case 5:
      if (s[1] == 'x') {
        captureBy(s[0]);
        r.toCell = SanCell(s[2], s[3]);
      } else if (IsCheckMark(s[4]) && s[2] == '=') {
        r.piece = pawn;
        r.toCell = SanCell(s[0], s[1]);
        r.promotionKind = KindOfSanLetter(s[3]);
      } else if (IsCheckMark(s[4])) {
        r.piece = piece(s[0]) ? piece(s[0]) : pawn;
        ReadDisambiguator(r, s[1]);
        r.toCell = SanCell(s[2], s[3]);
      } else if (s[2] == 'x') {
        r.piece = piece(s[0]);
        ReadDisambiguator(r, s[1]);
        r.toCell = SanCell(s[3], s[4]);
      } else {
        return false;  // a full origin square such as Ng1f3
      }
      return true;
    case 6:
      if (IsCheckMark(s[5]) && s[2] == 'x') {
        r.piece = piece(s[0]);
        ReadDisambiguator(r, s[1]);
        r.toCell = SanCell(s[3], s[4]);
        return true;
      }
      if (s[1] == 'x' && s[4] == '=') {
        r.piece = pawn;
        r.originFile = s[0] - 'a' + 1;
        r.toCell = SanCell(s[2], s[3]);
        r.promotionKind = KindOfSanLetter(s[5]);
        return true;
      }
      return false;
    case 7:
      if (s[1] == 'x' && s[4] == '=' && IsCheckMark(s[6])) {
        r.piece = pawn;
        r.originFile = s[0] - 'a' + 1;
        r.toCell = SanCell(s[2], s[3]);
        r.promotionKind = KindOfSanLetter(s[5]);
        return true;
      }
      return false;
    default:
      return false;
  }
}

constexpr int kShortCastling = 1, kLongCastling = 2;

// Which castling the text names, or 0 when the text is no castling form.
int CastlingWingOfText(const char* text) {
  if (!std::strcmp(text, "O-O") || !std::strcmp(text, "O-O+") || !std::strcmp(text, "O-O#")) return kShortCastling;
  if (!std::strcmp(text, "O-O-O") || !std::strcmp(text, "O-O-O+") || !std::strcmp(text, "O-O-O#")) return kLongCastling;
  return 0;
}

bool MatchesRequest(const CPosition& board, Move move, const SanRequest& r) {
  if (ToCell(move) != r.toCell || board.Cells()[FromCell(move)] != r.piece) return false;
  if (r.promotionKind != 0) return PromotionKind(move) == r.promotionKind;
  if (r.originFile != 0) return ColumnOfCell(FromCell(move)) == r.originFile - 1;
  if (r.originRank != 0) return RowOfCell(FromCell(move)) == r.originRank - 1;
  return true;
}

}  // namespace

namespace {

// The castling move as the king taking its own rook (e1h1), the way Chess960
// sends it, or as the king's own two steps (e1g1).
Square CastlingTextTarget(const CPosition& board, Move move, bool kingTakesRook) {
  if (!kingTakesRook) return ToSquare(move);
  return SquareOfCell(board.CastlingRookOf(ToCell(move)).from);
}

// Standard chess sends castling as the king's two steps, unless the king's
// step would read as another king move; Chess960 always as the king taking
// its rook.
bool CastlingAsKingTakesRook(Move move, bool chess960) {
  const int kingStep = ColumnOfCell(ToCell(move)) - ColumnOfCell(FromCell(move));
  return chess960 || (kingStep != 2 && kingStep != -2);
}

void WriteMoveText(const CPosition& board, Move move, Square to, char* buffer) {
  const Square from = FromSquare(move);
  buffer[0] = static_cast<char>('a' + (from & 7));
  buffer[1] = static_cast<char>('1' + (from >> 3));
  buffer[2] = static_cast<char>('a' + (to & 7));
  buffer[3] = static_cast<char>('1' + (to >> 3));
  buffer[4] = '\0';
  const int piece = board.Cells()[CellOfSquare(from)];
  const int lastRow = ColourOf(piece) == kWhite ? 7 : 0;
  if (KindOf(piece) == kPawn && (to >> 3) == lastRow) {
    buffer[4] = kPromotionLetters[PromotionBits(move)];
    buffer[5] = '\0';
  }
}

}  // namespace

void CPosition::MoveToText(Move move, char* buffer) const {
  Square to = ToSquare(move);
  if (IsCastling(move)) to = CastlingTextTarget(*this, move, CastlingAsKingTakesRook(move, chess960Text_));
  WriteMoveText(*this, move, to, buffer);
}

Move CPosition::LegalMoveOfText(const char* text) {
  if (text == nullptr) return kNoMove;
  // A promotion letter may come in upper case (e7e8Q), as some GUIs send it.
  char wanted[kMoveTextSize];
  std::size_t length = 0;
  while (length < kMoveTextSize - 1 && text[length] != '\0') {
    wanted[length] = text[length];
    ++length;
  }
  if (text[length] != '\0') return kNoMove;  // longer than any move text
  wanted[length] = '\0';
  constexpr std::size_t kPromotionLetter = 4;
  if (length == kPromotionLetter + 1 && std::strchr("QRBN", wanted[kPromotionLetter]) != nullptr) {
    wanted[kPromotionLetter] = static_cast<char>(std::tolower(static_cast<unsigned char>(wanted[kPromotionLetter])));
  }
  MoveList list;
  GenerateAllMoves(list);
  char moveText[kMoveTextSize];
  // A castling move written the other way (e1h1 in standard chess, e1g1 in
  // Chess960) is taken too, when no move is written so.
  Move otherCastling = kNoMove;
  for (int i = 0; i < list.count; ++i) {
    const Move move = list.moves[i];
    MoveToText(move, moveText);
    if (std::strcmp(moveText, wanted) != 0) {
      if (IsCastling(move) && otherCastling == kNoMove) {
        const bool kingTakesRook = !CastlingAsKingTakesRook(move, chess960Text_);
        WriteMoveText(*this, move, CastlingTextTarget(*this, move, kingTakesRook), moveText);
        if (std::strcmp(moveText, wanted) == 0) otherCastling = move;
      }
      continue;
    }
    return IsLegalMove(*this, move) ? move : kNoMove;
  }
  return otherCastling != kNoMove && IsLegalMove(*this, otherCastling) ? otherCastling : kNoMove;
}

bool CPosition::ApplyMoveText(const char* text) {
  const Move move = LegalMoveOfText(text);
  if (move == kNoMove) return false;
  UndoInfo undo;
  MakeMove(move, undo);
  return true;
}

Move CPosition::ParseSan(const char* text) {
  if (text == nullptr) return kNoMove;
  MoveList list;
  GenerateAllMoves(list);
  if (const int wing = CastlingWingOfText(text)) {
    // The king's arrival names the wing, wherever king and rook started.
    const int column = wing == kShortCastling ? kKingSideKingColumn : kQueenSideKingColumn;
    for (int i = 0; i < list.count; ++i)
      if (IsCastling(list.moves[i]) && ColumnOfCell(ToCell(list.moves[i])) == column) return list.moves[i];
    return kNoMove;
  }
  // No algebraic form is longer than seven characters; look no further than that.
  int length = 0;
  while (length < kLongestSan + 1 && text[length] != '\0') ++length;
  SanRequest request;
  if (!ReadSan(text, length, sideToMove_, request) || request.toCell == 0) return kNoMove;
  for (int i = 0; i < list.count; ++i) {
    const Move move = list.moves[i];
    if (!MatchesRequest(*this, move, request)) continue;
    UndoInfo undo;
    MakeMove(move, undo);
    const bool legal = LastMoveWasLegal();
    UnmakeMove(move, undo);
    if (legal) return move;
  }
  return kNoMove;
}

// Reading and writing FEN text, and the board diagram.
#include <cstdio>
#include <cstring>
#include <string>

#include "board/position.h"
#include "board/keys.h"

namespace {

constexpr int kFirstSquareOfFen = 56;  // placement starts on a8
constexpr int kFenRankDrop = 16;       // from past h-file back to the a-file one rank lower
constexpr int kMirrorRanks = 56;       // square XOR 56 mirrors the rank

int CodeOfFenLetter(char c) {
  switch (c) {
    case 'P': return kWhitePawn;
    case 'N': return kWhiteKnight;
    case 'B': return kWhiteBishop;
    case 'R': return kWhiteRook;
    case 'Q': return kWhiteQueen;
    case 'K': return kWhiteKing;
    case 'p': return kBlackPawn;
    case 'n': return kBlackKnight;
    case 'b': return kBlackBishop;
    case 'r': return kBlackRook;
    case 'q': return kBlackQueen;
    case 'k': return kBlackKing;
    default: return 0;
  }
}

char FenLetterOfCode(int code) {
  static constexpr char kWhiteLetters[] = "PNBRQK";
  const int kind = KindOf(code);
  int index = -1;
  for (int i = 0, k = kPawn; i < 6; ++i, k <<= 1)
    if (kind == k) index = i;
  if (index < 0 || (ColourOf(code) != kWhite && ColourOf(code) != kBlack)) return '?';
  const char letter = kWhiteLetters[index];
  return ColourOf(code) == kWhite ? letter : static_cast<char>(letter - 'A' + 'a');
}

// Reads the en-passant field at `p`: a file a-h and a rank 1-8, else none.
int ReadEnPassantCell(const char* p, bool mirrored) {
  if (p[0] < 'a' || p[0] > 'h') return 0;
  if (p[1] < '1' || p[1] > '8') return 0;
  const int s = 8 * (p[1] - '1') + (p[0] - 'a');
  return CellOfSquare(static_cast<Square>(mirrored ? s ^ kMirrorRanks : s));
}

const char* SkipSpaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

}  // namespace

// Reading a FEN text into a position, and the castling letters the writer
// shares with the reader: the set-up's own code, which writes the fields.
struct FenText {
  // Puts one piece read from the placement on the board, with its key (unless
  // mirrored) and piece-square values. False when the square is off the board
  // or already taken; the board is then left untouched.
  static bool PlaceFenPiece(CPosition& board, int code, long long square, bool mirrored) {
    if (square < 0 || square > 63) return false;
    const Square s = static_cast<Square>(mirrored ? square ^ kMirrorRanks : square);
    if (mirrored) code = KindOf(code) | Opponent(ColourOf(code));
    const Cell cell = CellOfSquare(s);
    if (board.cells_[cell] != kEmpty) return false;
    board.cells_[cell] = code;
    if (mirrored)
      board.keyBias_ ^= PieceKey(code, s);  // kept out of the running key
    else
      board.positionKey_ ^= PieceKey(code, s);
    const int ordinal = PieceOrdinal(code);
    board.mgTotal_ += board.pieceSquareTable_->values[ordinal][s][0];
    board.egTotal_ += board.pieceSquareTable_->values[ordinal][s][1];
    return true;
  }

  // An en-passant cell is kept only where the opponent's last move could have
  // been a double step across it: the cell and the pawn's home cell are empty
  // and the pawn stands just beyond the cell.
  static bool EnPassantCellIsPlausible(const CPosition& board, int cell) {
    if (board.sideToMove_ == kWhite) {
      return RowOfCell(cell) == 5 && board.cells_[cell] == kEmpty && board.cells_[cell + 16] == kEmpty &&
             board.cells_[cell - 16] == kBlackPawn;
    }
    if (board.sideToMove_ == kBlack) {
      return RowOfCell(cell) == 2 && board.cells_[cell] == kEmpty && board.cells_[cell - 16] == kEmpty &&
             board.cells_[cell + 16] == kWhitePawn;
    }
    return false;
  }

  // The column of `side`'s king on its back row, or -1 when it stands elsewhere.
  static int BackRowKingColumn(const CPosition& board, Colour side) {
    for (int column = 0; column < 8; ++column)
      if (board.cells_[CellAt(BackRow(side), column)] == (kKing | side)) return column;
    return -1;
  }

  // The outermost rook of `side` on its back row beyond the king towards one
  // wing, or that wing's corner when there is none.
  static int OutermostRookColumn(const CPosition& board, Colour side, bool kingSide, int kingColumn) {
    const int rook = kRook | side;
    if (kingSide) {
      for (int column = 7; column > kingColumn; --column)
        if (board.cells_[CellAt(BackRow(side), column)] == rook) return column;
      return 7;
    }
    for (int column = 0; column < kingColumn; ++column)
      if (board.cells_[CellAt(BackRow(side), column)] == rook) return column;
    return 0;
  }

  // The castling field between `begin` and `end`: KQkq for the outermost rooks
  // (X-FEN), a rook's file letter (Shredder-FEN, and X-FEN where KQkq would be
  // ambiguous), upper case for White; anything else is ignored. Sets the rights,
  // the castling geometry and the notation to write the field back in.
  static void ReadCastlingField(CPosition& board, const char* begin, const char* end, bool mirrored) {
    int rookColumns[kCastlingRights];
    for (int right = 0; right < kCastlingRights; ++right) rookColumns[right] = kCastlingRookStartColumn[right];
    const int kingColumns[2] = {BackRowKingColumn(board, kBlack), BackRowKingColumn(board, kWhite)};
    bool cornerLetters = false, fileLetters = false;
    for (const char* p = begin; p < end; ++p) {
      const char c = *p;
      const bool upper = c >= 'A' && c <= 'Z';
      const char lower = upper ? static_cast<char>(c - 'A' + 'a') : c;
      const Colour side = (upper != mirrored) ? kWhite : kBlack;
      const int kingColumn = kingColumns[side & 1];
      const int kingFile = kingColumn < 0 ? kStandardKingColumn : kingColumn;
      int right, column;
      if (lower == 'k' || lower == 'q') {
        const bool kingSide = lower == 'k';
        right = CastlingRightIndex(side, kingSide);
        column = kingColumn < 0 ? kCastlingRookStartColumn[right] : OutermostRookColumn(board, side, kingSide, kingColumn);
        cornerLetters = true;
      } else if (lower >= 'a' && lower <= 'h') {
        column = lower - 'a';
        if (column == kingFile) continue;
        right = CastlingRightIndex(side, column > kingFile);
        fileLetters = true;
      } else {
        continue;
      }
      board.castlingRights_ |= 1 << right;
      rookColumns[right] = column;
    }
    // A side without rights keeps the standard geometry, so that most set-ups
    // find the tables as they are and need not build them again.
    constexpr int kWhiteRights = kWhiteKingSideRight | kWhiteQueenSideRight;
    constexpr int kBlackRights = kBlackKingSideRight | kBlackQueenSideRight;
    const bool holds[2] = {(board.castlingRights_ & kBlackRights) != 0, (board.castlingRights_ & kWhiteRights) != 0};
    const Cell kingCells[2] = {
        !holds[0] || kingColumns[0] < 0 ? kStandardKingCells[0] : CellAt(BackRow(kBlack), kingColumns[0]),
        !holds[1] || kingColumns[1] < 0 ? kStandardKingCells[1] : CellAt(BackRow(kWhite), kingColumns[1])};
    bool same = board.castlingKingCell_[0] == kingCells[0] && board.castlingKingCell_[1] == kingCells[1];
    for (int right = 0; right < kCastlingRights; ++right)
      same = same && board.castlingRookCell_[right] == CellAt(BackRow(ColourOfRight(right)), rookColumns[right]);
    if (!same) board.SetCastling(rookColumns, kingCells);
    board.shredderCastling_ = fileLetters && !cornerLetters;
  }

  // Reads side, castling and en passant; stops quietly wherever the text ends.
  // The castling field is handed back as [begin, end) for reading once the
  // placement stands.
  static void ReadFenFields(CPosition& board, const char* p, bool mirrored, const char*& castlingBegin,
                            const char*& castlingEnd) {
    if (*p != ' ') return;
    ++p;
    if (*p == 'w') board.sideToMove_ = mirrored ? kBlack : kWhite;
    if (*p == 'b') board.sideToMove_ = mirrored ? kWhite : kBlack;
    // The castling field is taken to start after the side letter and one space.
    for (int i = 0; i < 2; ++i) {
      if (*p == '\0') return;
      ++p;
    }
    if (*p == '-') {
      ++p;
    } else {
      castlingBegin = p;
      while (*p != '\0' && *p != ' ') ++p;
      castlingEnd = p;
    }
    p = SkipSpaces(p);
    if (*p == '\0' || *p == '-') return;
    board.enPassantCell_ = ReadEnPassantCell(p, mirrored);
  }

  static bool ReadFen(CPosition& board, const char* text, bool mirrored) {
    board.ClearBoard();
    board.enPassantCell_ = 0;
    board.castlingRights_ = 0;
    const char* p = text != nullptr ? text : "";
    bool placedWell = true;
    // A wide counter: digits in a very long text cannot overflow it.
    long long square = kFirstSquareOfFen;
    for (; *p != '\0' && *p != ' '; ++p) {
      const char c = *p;
      if (c == '/') {
        square -= kFenRankDrop;
      } else if (c >= '1' && c <= '8') {
        square += c - '0';
      } else if (const int code = CodeOfFenLetter(c)) {
        if (!PlaceFenPiece(board, code, square, mirrored)) placedWell = false;
        ++square;
      }
    }
    const char *castlingBegin = nullptr, *castlingEnd = nullptr;
    ReadFenFields(board, p, mirrored, castlingBegin, castlingEnd);
    ReadCastlingField(board, castlingBegin, castlingEnd, mirrored);
    if (board.enPassantCell_ != 0 && !EnPassantCellIsPlausible(board, board.enPassantCell_)) board.enPassantCell_ = 0;
    board.RebuildPieceLists();
    QUILLMARE_ASSERT_CONSISTENT(board);
    return placedWell;
  }

  // The castling field's letter of one right: its rook's file, or in X-FEN
  // K, Q, k, q where reading that letter back finds this same rook (the
  // outermost one on its side of the king).
  static char CastlingLetter(const CPosition& board, int right) {
    const Colour side = ColourOfRight(right);
    const bool kingSide = IsKingSideRight(right);
    const int column = ColumnOfCell(board.castlingRookCell_[right]);
    const int kingColumn = BackRowKingColumn(board, side);
    const int wingLetterColumn =
        kingColumn < 0 ? kCastlingRookStartColumn[right] : OutermostRookColumn(board, side, kingSide, kingColumn);
    char letter;
    if (board.shredderCastling_ || column != wingLetterColumn)
      letter = static_cast<char>('a' + column);
    else
      letter = kingSide ? 'k' : 'q';
    return side == kWhite ? static_cast<char>(letter - 'a' + 'A') : letter;
  }
};

bool CPosition::SetupFromFen(const char* fen) { return FenText::ReadFen(*this, fen, false); }

bool CPosition::SetupMirroredFromFen(const char* fen) { return FenText::ReadFen(*this, fen, true); }

void CPosition::WriteFen(char* buffer) const {
  char text[kFenBufferSize];
  int n = 0;
  for (int row = 7; row >= 0; --row) {
    int emptyRun = 0;
    for (int column = 0; column < 8; ++column) {
      const int code = cells_[CellAt(row, column)];
      if (code == kEmpty) {
        ++emptyRun;
        continue;
      }
      if (emptyRun > 0) text[n++] = static_cast<char>('0' + emptyRun);
      emptyRun = 0;
      text[n++] = FenLetterOfCode(code);
    }
    if (emptyRun > 0) text[n++] = static_cast<char>('0' + emptyRun);
    if (row > 0) text[n++] = '/';
  }
  text[n++] = ' ';
  text[n++] = sideToMove_ == kWhite ? 'w' : 'b';
  text[n++] = ' ';
  for (int right = 0; right < kCastlingRights; ++right)
    if (castlingRights_ & (1 << right)) text[n++] = FenText::CastlingLetter(*this, right);
  if ((castlingRights_ & 15) == 0) text[n++] = '-';
  text[n++] = ' ';
  if (enPassantCell_ == 0) {
    text[n++] = '-';
  } else {
    text[n++] = static_cast<char>('a' + ColumnOfCell(enPassantCell_));
    text[n++] = static_cast<char>('1' + RowOfCell(enPassantCell_));
  }
  text[n++] = ' ';
  text[n] = '\0';
  std::memcpy(buffer, text, static_cast<size_t>(n) + 1);
}

std::string CPosition::Diagram() const {
  static constexpr char kSeparator[] = "       +---+---+---+---+---+---+---+---+\n";
  std::string text = std::string("\n") + kSeparator;
  for (int row = 7; row >= 0; --row) {
    char rank[8];
    std::snprintf(rank, sizeof rank, "   %2d  ", row + 1);
    text += rank;
    for (int column = 0; column < 8; ++column) {
      const int code = cells_[CellAt(row, column)];
      char square[5] = {'|', ' ', '.', ' ', '\0'};
      if (code != kEmpty) {
        const char letter = FenLetterOfCode(KindOf(code) | kWhite);
        const bool white = ColourOf(code) == kWhite;
        square[1] = white ? '<' : '-';
        square[2] = letter;
        square[3] = white ? '>' : '-';
      }
      text += square;
    }
    text += "|\n";
    text += kSeparator;
  }
  text += "         a   b   c   d   e   f   g   h\n\n";
  text += sideToMove_ == kWhite ? "White to move.\n" : "Black to move.\n";
  return text;
}

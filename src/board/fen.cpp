// Reading and writing FEN text, and the board diagram.
#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "board/keys.h"

namespace {

constexpr int kFirstSquareOfFen = 56;  // placement starts on a8
constexpr int kFenRankDrop = 16;       // from past h-file back to the a-file one rank lower
constexpr int kMirrorRanks = 56;       // square XOR 56 mirrors the rank
constexpr int kWhiteKingSide = 1, kWhiteQueenSide = 2, kBlackKingSide = 4, kBlackQueenSide = 8;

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

int CastlingBitOfLetter(char c, bool mirrored) {
  switch (c) {
    case 'K': return mirrored ? kBlackKingSide : kWhiteKingSide;
    case 'Q': return mirrored ? kBlackQueenSide : kWhiteQueenSide;
    case 'k': return mirrored ? kWhiteKingSide : kBlackKingSide;
    case 'q': return mirrored ? kWhiteQueenSide : kBlackQueenSide;
    default: return 0;
  }
}

// Puts one piece read from the placement on the board, with its key (unless
// mirrored) and piece-square values. False when the square is off the board
// or already taken; the board is then left untouched.
bool PlaceFenPiece(Position& board, int code, long long square, bool mirrored) {
  if (square < 0 || square > 63) return false;
  const Square s = static_cast<Square>(mirrored ? square ^ kMirrorRanks : square);
  if (mirrored) code = KindOf(code) | Opponent(ColourOf(code));
  const Cell cell = CellOfSquare(s);
  if (board.cells[cell] != kEmpty) return false;
  board.cells[cell] = code;
  if (mirrored)
    board.keyBias ^= PieceKey(code, s);  // kept out of the running key
  else
    board.positionKey ^= PieceKey(code, s);
  const int ordinal = PieceOrdinal(code);
  board.mgTotal += board.pieceSquareTable->values[ordinal][s][0];
  board.egTotal += board.pieceSquareTable->values[ordinal][s][1];
  return true;
}

// Reads the en-passant field at `p`: a file a-h and a rank 1-8, else none.
int ReadEnPassantCell(const char* p, bool mirrored) {
  if (p[0] < 'a' || p[0] > 'h') return 0;
  if (p[1] < '1' || p[1] > '8') return 0;
  const int s = 8 * (p[1] - '1') + (p[0] - 'a');
  return CellOfSquare(static_cast<Square>(mirrored ? s ^ kMirrorRanks : s));
}

// An en-passant cell is kept only where the opponent's last move could have
// been a double step across it: the cell and the pawn's home cell are empty
// and the pawn stands just beyond the cell.
bool EnPassantCellIsPlausible(const Position& board, int cell) {
  if (board.sideToMove == kWhite) {
    return RowOfCell(cell) == 5 && board.cells[cell] == kEmpty && board.cells[cell + 16] == kEmpty &&
           board.cells[cell - 16] == kBlackPawn;
  }
  if (board.sideToMove == kBlack) {
    return RowOfCell(cell) == 2 && board.cells[cell] == kEmpty && board.cells[cell - 16] == kEmpty &&
           board.cells[cell + 16] == kWhitePawn;
  }
  return false;
}

const char* SkipSpaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// Reads side, castling and en passant; stops quietly wherever the text ends.
void ReadFenFields(Position& board, const char* p, bool mirrored) {
  if (*p != ' ') return;
  ++p;
  if (*p == 'w') board.sideToMove = mirrored ? kBlack : kWhite;
  if (*p == 'b') board.sideToMove = mirrored ? kWhite : kBlack;
  // The castling field is taken to start after the side letter and one space.
  for (int i = 0; i < 2; ++i) {
    if (*p == '\0') return;
    ++p;
  }
  if (*p == '-') {
    ++p;
  } else {
    for (; *p != '\0' && *p != ' '; ++p) board.castlingRights |= CastlingBitOfLetter(*p, mirrored);
  }
  p = SkipSpaces(p);
  if (*p == '\0' || *p == '-') return;
  board.enPassantCell = ReadEnPassantCell(p, mirrored);
}

bool ReadFen(Position& board, const char* text, bool mirrored) {
  board.ClearBoard();
  board.enPassantCell = 0;
  board.castlingRights = 0;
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
  ReadFenFields(board, p, mirrored);
  if (board.enPassantCell != 0 && !EnPassantCellIsPlausible(board, board.enPassantCell)) board.enPassantCell = 0;
  board.RebuildPieceLists();
  QUILLMARE_ASSERT_CONSISTENT(board);
  return placedWell;
}

}  // namespace

bool Position::SetupFromFen(const char* fen) { return ReadFen(*this, fen, false); }

bool Position::SetupMirroredFromFen(const char* fen) { return ReadFen(*this, fen, true); }

void Position::WriteFen(char* buffer) const {
  char text[kFenBufferSize];
  int n = 0;
  for (int row = 7; row >= 0; --row) {
    int emptyRun = 0;
    for (int column = 0; column < 8; ++column) {
      const int code = cells[CellAt(row, column)];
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
  text[n++] = sideToMove == kWhite ? 'w' : 'b';
  text[n++] = ' ';
  if (castlingRights & kWhiteKingSide) text[n++] = 'K';
  if (castlingRights & kWhiteQueenSide) text[n++] = 'Q';
  if (castlingRights & kBlackKingSide) text[n++] = 'k';
  if (castlingRights & kBlackQueenSide) text[n++] = 'q';
  if ((castlingRights & 15) == 0) text[n++] = '-';
  text[n++] = ' ';
  if (enPassantCell == 0) {
    text[n++] = '-';
  } else {
    text[n++] = static_cast<char>('a' + ColumnOfCell(enPassantCell));
    text[n++] = static_cast<char>('1' + RowOfCell(enPassantCell));
  }
  text[n++] = ' ';
  text[n] = '\0';
  std::memcpy(buffer, text, static_cast<size_t>(n) + 1);
}

void Position::Display(FILE* stream) const {
  static constexpr char kSeparator[] = "       +---+---+---+---+---+---+---+---+\n";
  std::fprintf(stream, "\n%s", kSeparator);
  for (int row = 7; row >= 0; --row) {
    std::fprintf(stream, "   %2d  ", row + 1);
    for (int column = 0; column < 8; ++column) {
      const int code = cells[CellAt(row, column)];
      char square[4] = {' ', '.', ' ', '\0'};
      if (code != kEmpty) {
        const char letter = FenLetterOfCode(KindOf(code) | kWhite);
        const bool white = ColourOf(code) == kWhite;
        square[0] = white ? '<' : '-';
        square[1] = letter;
        square[2] = white ? '>' : '-';
      }
      std::fprintf(stream, "|%s", square);
    }
    std::fprintf(stream, "|\n%s", kSeparator);
  }
  std::fprintf(stream, "         a   b   c   d   e   f   g   h\n\n");
  std::fprintf(stream, "%s to move.\n", sideToMove == kWhite ? "White" : "Black");
}

// CBoard: the one object through which every part of the engine sees a chess
// position. Its fields are declared here together, in the design's order; its
// member functions live with the layer that owns them:
//   board/   position, FEN, move generation, make/unmake, notation, perft
//   eval/    evaluation levels and terms, attack maps, exchange evaluation
//   search/  quiescence, fixed-depth and alpha-beta searches, probe dispatch
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/types.h"

class CTransTable;

// One (middle game, end game) pair of an evaluation term.
struct ScorePair {
  int32_t mg;
  int32_t eg;
};

// Number of keys the searches can record on their current line.
constexpr int kKeyHistorySize = 256;

class CBoard {
 public:
  // --- position (board/) ---------------------------------------------------
  int32_t sideToMove = kWhite;
  uint64_t positionKey = 0;
  int32_t nodes = 0;

  // --- evaluation work fields (eval/) --------------------------------------
  int32_t phase = 0;
  ScorePair material{}, pawns{}, development{}, bishopMobility{}, rooks{}, queenMobility{}, kingSafety{};
  int32_t endGame = 0;

  // --- position (board/) ---------------------------------------------------
  int32_t cells[kCellCount];
  int32_t listSlots[kCellCount];
  int32_t castlingRights = 0;
  int32_t enPassantCell = 0;
  int32_t directionTable[256];
  int32_t attackTable[256];
  // Piece lists, [0] Black and [1] White (index = colour & 1): pawns (8),
  // knights (10), bishops (10), rooks (10), queens (9), then the king cell.
  int32_t pieceLists[2][kListBlockSize];
  // List counts: Black pawns ... queens, then White pawns ... queens.
  int32_t listCounts[10];
  int32_t CastleMask[kCellCount];
  int64_t perftCounter = 0;
  // File-pawn flags by file a-h: [0] no pawn, [1] White pawns only, [2] Black pawns only.
  int32_t filePawnFlags[3][8];
  int32_t probeDepthSetting = 1;
  int32_t mgTotal = 0;
  int32_t egTotal = 0;

  // --- search fields (search/) ---------------------------------------------
  int32_t ply = 0;
  uint64_t keyHistory[kKeyHistorySize];
  int32_t iterationDepth = 0;
  CTransTable* transTable = nullptr;
  int32_t maxIterationDepth = 0;

  // --- attack maps (eval/), [0] White, [1] Black ---------------------------
  uint64_t AttackMaps[2][kCellCount];

  CBoard();
  ~CBoard();
  CBoard(const CBoard&) = delete;
  CBoard& operator=(const CBoard&) = delete;

  // --- list access helpers -------------------------------------------------
  int32_t* PieceList(int colour, int listKind) { return &pieceLists[colour & 1][kListOffset[listKind]]; }
  const int32_t* PieceList(int colour, int listKind) const { return &pieceLists[colour & 1][kListOffset[listKind]]; }
  int32_t& ListCount(int colour, int listKind) { return listCounts[(colour & 1) * kListKinds + listKind]; }
  int32_t ListCount(int colour, int listKind) const { return listCounts[(colour & 1) * kListKinds + listKind]; }
  int32_t& KingCell(int colour) { return pieceLists[colour & 1][kKingListIndex]; }
  int32_t KingCell(int colour) const { return pieceLists[colour & 1][kKingListIndex]; }
  // True when the side to move's king is attacked.
  bool InCheck() const { return IsAttacked(KingCell(sideToMove), Opponent(sideToMove)); }

  // --- board/fen.cpp -------------------------------------------------------
  void ClearBoard();
  // Loads a FEN text. Never reads past the text's end. Returns false when the
  // placement put a piece outside the 64 squares or twice on one square (the
  // board then holds only the well-placed pieces).
  bool SetupFromFen(const char* fen);
  bool SetupMirroredFromFen(const char* fen);
  void RebuildPieceLists();
  void InitAttackTables();
  void WriteFen(char* buffer) const;  // buffer of at least 83 characters
  void Display(FILE* stream) const;

  // --- board/movegen.cpp ---------------------------------------------------
  bool IsAttacked(int cell, int side) const;
  void GenerateMoves(MoveList& list) const;
  void GenerateEnPassant(MoveList& list) const;
  void GenerateCastling(MoveList& list) const;
  void AddPawnMove(MoveList& list, int fromCell, int toCell) const;
  // The full pseudo-legal list in the fixed order: pieces and pawns, en
  // passant, castling. `list.count` is reset first.
  void GenerateAllMoves(MoveList& list) const;

  // --- board/makemove.cpp --------------------------------------------------
  void RemovePiece(int cell);
  void PlacePiece(int cell, int code);
  void MovePiece(int fromCell, int toCell, int code);
  void MakeMove(Move move, UndoInfo& undo);
  void UnmakeMove(Move move, const UndoInfo& undo);
  // Legality test after MakeMove: the side that just moved is not in check.
  bool LastMoveWasLegal() const { return !IsAttacked(KingCell(Opponent(sideToMove)), sideToMove); }

  // --- board/notation.cpp --------------------------------------------------
  void MoveToText(Move move, char* buffer) const;  // buffer of at least 6 characters
  // Plays the move named by coordinate text when it is legal here; false (and
  // the board unchanged) for text that names no legal move.
  bool ApplyMoveText(const char* text);
  Move ParseSan(const char* text);

  // --- board/perft.cpp -----------------------------------------------------
  void Perft(int depth);

  // --- eval/evaluate.cpp, eval/pawns.cpp -----------------------------------
  int Evaluate();  // the current level, White minus Black
  int EvaluateLevel0();
  int EvaluateLevel1();
  int EvaluateLevel2();
  void EvalMaterial();
  void EvalPawns();
  void EvalDevelopment();
  void EvalBishopMobility();
  void EvalRooks();
  void EvalQueenMobility();
  void EvalKingSafety();

  // --- eval/attack_maps.cpp, eval/exchange.cpp -----------------------------
  void BuildAttackMaps();
  int BestCaptureGain() const;
  int ThreatPenalty() const;

  // --- search/ -------------------------------------------------------------
  int QuietEval();
  void ScoreCaptures(MoveList& list) const;
  static void SortMoves(MoveList& list);
  int Quiesce(int alpha, int beta);
  int FixedDepthSearch(int depth, int alpha, int beta);
  int Search(int depth, int alpha, int beta, int allowNull);
  int IterativeDeepening();
  int ProbeSearch();
  int InCheckEstimate();
  void ClearKeyHistory();  // ply := 0, recorded keys cleared
};

// Piece-square table, filled by the evaluation's table builders (eval/) and
// read here by set-up and by make/unmake for the two running totals:
// [piece ordinal][square][0 middle game, 1 end game].
extern int32_t PieceSquareTable[12][64][2];

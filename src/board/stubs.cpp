// Placeholder definitions, removed one by one as the real ones land.
#include "board/board.h"
#include "board/keys.h"

// Bodies that leave the board's state alone: set-up reports success without reading its text, and
// the full generator hands back an empty list.
const uint64_t KeyTable[kKeyCount] = {};
int32_t PieceSquareTable[12][64][2];

CBoard::CBoard() {}
void CBoard::ClearBoard() {}
bool CBoard::SetupFromFen(const char*) { return true; }
bool CBoard::SetupMirroredFromFen(const char*) { return true; }
void CBoard::RebuildPieceLists() {}
void CBoard::InitAttackTables() {}
// Needs room for one byte; the terminator lets the buffer be read as an empty string.
void CBoard::WriteFen(char* buffer) const { buffer[0] = 0; }
void CBoard::Display(FILE*) const {}
bool CBoard::IsAttacked(int, int) const { return false; }
void CBoard::GenerateMoves(MoveList&) const {}
void CBoard::GenerateEnPassant(MoveList&) const {}
void CBoard::GenerateCastling(MoveList&) const {}
void CBoard::AddPawnMove(MoveList&, int, int) const {}
// Resetting the count empties a reused list; old entries in moves and scores stay behind it.
void CBoard::GenerateAllMoves(MoveList& list) const { list.count = 0; }
void CBoard::RemovePiece(int) {}
void CBoard::PlacePiece(int, int) {}
void CBoard::MovePiece(int, int, int) {}
void CBoard::MakeMove(Move, UndoInfo&) {}
void CBoard::UnmakeMove(Move, const UndoInfo&) {}
void CBoard::MoveToText(Move, char* buffer) const { buffer[0] = 0; }
void CBoard::ApplyMoveText(const char*) {}
// 0 is kNoMove, whatever the text.
Move CBoard::ParseSan(const char*) { return 0; }
void CBoard::Perft(int) {}

// Placeholder definitions, removed one by one as the real ones land.
#include "board/board.h"

CBoard::~CBoard() {}
int CBoard::QuietEval() { return 0; }
void CBoard::ScoreCaptures(MoveList&) const {}
void CBoard::SortMoves(MoveList&) {}
int CBoard::Quiesce(int, int) { return 0; }
int CBoard::FixedDepthSearch(int, int, int) { return 0; }
int CBoard::Search(int, int, int, int) { return 0; }
int CBoard::IterativeDeepening() { return 0; }
int CBoard::ProbeSearch() { return 0; }
int CBoard::InCheckEstimate() { return 0; }
void CBoard::ClearKeyHistory() {}

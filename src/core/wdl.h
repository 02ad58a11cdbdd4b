// Win, draw and loss chances from a score and the material on the board, in
// permille, as the option UCI_ShowWDL shows them after the score.
#pragma once

struct Wdl {
  int win;
  int draw;
  int loss;
};

// The material of a FEN's board field, both sides together: pawn 1, knight
// and bishop 3, rook 5, queen 9 (78 at the start).
int MaterialOfFen(const char* fen);

// The chances of the side a `centipawns` score is for, by the model fitted
// to the engine's own games (see the README): the three numbers are whole
// permille that sum to 1000; the win share never falls and the loss share
// never rises as the score rises.
Wdl WdlFromScore(int centipawns, int material);

// A known result: 1000 0 0 for the side that mates, 0 0 1000 for the side
// mated, 0 1000 0 for a stalemate.
Wdl WdlWin();
Wdl WdlLoss();
Wdl WdlDraw();

// " wdl W D L" into `buffer` (at least 24 characters).
void WdlText(const Wdl& wdl, char* buffer, int size);

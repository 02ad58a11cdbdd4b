// Placeholder definition, removed when the bound-based driver lands.
#include "tree/searchers.h"

void BoundSearch(CBoundSearcher&, const char*) {}

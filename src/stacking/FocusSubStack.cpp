#include "stacking/FocusSubStack.h"

#include <algorithm>

bool SubStackBereiche(int n, int S, int O, std::vector<SubStackBereich>& ranges) {
    ranges.clear();
    if (S - O <= 0) return false;
    int first = 0, last = std::min(S, n) - 1;
    if (last < 4) return true;
    do {
        if (n - last < S - 1 - O) last = n - 1;
        ranges.push_back({first, last});
        if (last >= n - 1) break;
        first += S - O;
        last += S - O;
        if (last >= n) last = n - 1;
    } while (last - first > 3);
    return true;
}

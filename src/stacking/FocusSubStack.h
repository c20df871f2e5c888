#pragma once
// Sub-stacks of a long focus series: the overlapping ranges of the file list.
#include <vector>

// A range of 0-based list indices, both inclusive.
struct SubStackBereich {
    int first = 0;
    int last = 0;
    bool operator==(const SubStackBereich&) const = default;
};

// The ranges of n files for size S and overlap O: ranges of S files, each starting S - O
// after the previous; a rest shorter than S - 1 - O is merged into the range before it, and
// every range holds at least five files (n < 5 or S < 5: none). False, with no ranges, when
// S - O <= 0 (the ranges would never advance).
bool SubStackBereiche(int n, int S, int O, std::vector<SubStackBereich>& ranges);

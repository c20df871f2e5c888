#pragma once
// Opening the rework window for the result of an S2 or a P1 stack, and taking its image back
// into the main window's right view.
#include <string>
#include <vector>

// Project and working folder of a series, from the series folder, its project folder or its
// working folder: a trailing "/brivel/workingfiles", then a trailing "/brivel", then one
// trailing separator are removed (each once); project = that + "/brivel/", working folder =
// project + "workingfiles/".
struct ReworkOrdnerPaar {
    std::string Projektordner;
    std::string Arbeitsordner;
};
ReworkOrdnerPaar ReworkOrdner(const std::string& folder);

// Base names (without ".tif") of the project files each method requires, in checking order.
const std::vector<std::string>& ReworkDateienS2();
const std::vector<std::string>& ReworkDateienP1();

// Text of the missing-files box, or "" when the working folder exists and holds every file.
std::string ReworkFehlendeDateien(const std::string& arbeitsordner,
                                  const std::vector<std::string>& namen);

// S2: prepares the rework state and window for S2 (always, before any check). In memory the
// caller has handed over base and bands (ReworkDaten.UebergabeS2); the window is shown without
// looking for files and a handed-back image reaches the right view smoothed by a Gaussian of
// length 3. From files all five project files must exist (else the missing-files box; the
// window is not shown). The right view keeps its image unless the window composed one.
void ReworkS2(const std::string& folder, bool imSpeicher);

// P1: checks the nine project files first (missing: the box, and the window is untouched),
// then prepares and shows the window as S2 does from files. The flag is not read.
void ReworkP1(const std::string& folder, bool unbenutzt);

#pragma once
// The result record of the local sharpness measures and scatter-contrast images.

// Mittel: the sum of the computed samples (in double) divided by the pixel count of the
// bordered map the measure works on (three times that count for the scatter contrasts of
// colour sources), truncated toward zero. Min and Max: the smallest and largest computed
// sample. A measure that computes nothing returns {0, 65535, 0}.
struct TMittelMinMax {
    int Mittel = 0;
    int Min = 65535;
    int Max = 0;
};

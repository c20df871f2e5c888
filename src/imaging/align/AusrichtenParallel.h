#pragma once
// Two independent jobs of the alignment searches (one per input frame) side by side.
#include "foundation/TThreadPool.h"
#include "imaging/bitmap/BildFilterBasis.h"

// Runs first() and second(), on two threads when `together` holds, else one after the other on
// the calling thread. Each job must touch only its own outputs; a job that may report progress
// or process messages must run with together = false (those hooks belong to the calling thread).
template <class First, class Second>
void AusrichtenBeide(bool together, First&& first, Second&& second) {
    if (!together) {
        first();
        second();
        return;
    }
    TParallel::For(1, 0, 1, [&](int job) {
        if (job == 0)
            first();
        else
            second();
    });
}

// True when nothing listens to the filters' progress, so jobs that report it may run off the
// calling thread.
inline bool AusrichtenOhneFortschritt() { return !BildFilter_progressZeiger.isSet(); }

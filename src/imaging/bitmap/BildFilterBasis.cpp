/*
 * Defines the one global progress hook, which starts with no method set.
 */
#include "imaging/bitmap/BildFilterBasis.h"

TBildFilterProgress BildFilter_progressZeiger;

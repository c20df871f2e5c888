/*
 * Holds the zero-initialised global BildFilter_progressZeiger.
 */
#include "imaging/BildFilterBasis.h"

TBildFilterProgress BildFilter_progressZeiger;

#pragma once
// Borders: add mirrored, extended, constant or 1-bit borders to an image and crop them
// again. Nothing here reports an error or progress.
//
// Mirror rules (W, H source size, n border width, d = 1..n distance beyond the edge):
//   four sides  (W+2n) x (H+2n), source at (n, n); pixel at d takes the pixel at d inside
//               the same edge (edge not repeated); corners mirror both ways.
//   right (r)   (W+n) x H: new column W-1+d takes column W-d (edge repeated)
//   left (l)    (W+n) x H, source at (n, 0): column n-d takes source column d
//   top (o)     W x (H+n), source at (0, n): row n-d takes source row d
//   bottom (u)  W x (H+n): new row H-1+d takes row H-d (edge repeated)
// They handle ie48RGB, ie24RGB, ie16g, ie8g and ie32f. An ie1g source gets a white border
// (four sides) or its edge column/row repeated (one side). Other formats get a zero border.
// A border wider than the source can mirror leaves the pixels it cannot reach zero.
// Negative widths are taken as 0.
//
// Every function taking (source, destination, ...) has an in-place twin with a trailing S.
#include "imaging/bitmap/BildZahlen.h"
#include "imaging/bitmap/TIEBitmap.h"

// Rows added at the top, bottom; columns on the right, left.
struct TBildRaender {
    int oben = 0;
    int unten = 0;
    int rechts = 0;
    int links = 0;
};

// Mirror borders.
void BitmapAddSpiegelRand(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapAddSpiegelRandr(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapAddSpiegelRandl(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapAddSpiegelRando(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapAddSpiegelRandu(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapAddSpiegelRandS(TIEBitmap& image, int n);
void BitmapAddSpiegelRandrS(TIEBitmap& image, int n);
void BitmapAddSpiegelRandlS(TIEBitmap& image, int n);
void BitmapAddSpiegelRandoS(TIEBitmap& image, int n);
void BitmapAddSpiegelRanduS(TIEBitmap& image, int n);

// Same-size mirror refill split at column (row) a, clamped to 0..W (0..H). If a < W/2 the
// columns left of a mirror about a; otherwise the columns from a on mirror the columns
// before a with column a-1 repeated (columns that would lie left of 0 take column 0).
void BitmapAddSpiegelRandx(const TIEBitmap& source, TIEBitmap& destination, int a);
void BitmapAddSpiegelRandxS(TIEBitmap& image, int a);
void BitmapAddSpiegelRandy(const TIEBitmap& source, TIEBitmap& destination, int a);
void BitmapAddSpiegelRandyS(TIEBitmap& image, int a);

// Right mirror border for the four integer formats; strength has no effect. Other
// formats get the widened image with the new columns zero.
void BitmapVerwischenRandr(const TIEBitmap& source, TIEBitmap& destination, int n, int strength);
void BitmapVerwischenRandrS(TIEBitmap& image, int n, int strength);

// Constant four-side border. ie48RGB/ie24RGB: the colour; ie16g: ColorinGrauWord;
// ie8g: ColorinGrauByte; ie1g: white when colour != 0, else black; other formats: 0.
void BitmapAddRand(const TIEBitmap& source, TIEBitmap& destination, int n, TColor colour);
void BitmapAddRandS(TIEBitmap& image, int n, TColor colour);
// Constant one-side borders: the colour number is the fill value in every format (for
// ie8g/ie16g its low 8/16 bits, not its grey).
void BitmapAddRandr(const TIEBitmap& source, TIEBitmap& destination, int n, TColor colour);
void BitmapAddRandl(const TIEBitmap& source, TIEBitmap& destination, int n, TColor colour);
void BitmapAddRando(const TIEBitmap& source, TIEBitmap& destination, int n, TColor colour);
void BitmapAddRandu(const TIEBitmap& source, TIEBitmap& destination, int n, TColor colour);
void BitmapAddRandrS(TIEBitmap& image, int n, TColor colour);
void BitmapAddRandlS(TIEBitmap& image, int n, TColor colour);
void BitmapAddRandoS(TIEBitmap& image, int n, TColor colour);
void BitmapAddRanduS(TIEBitmap& image, int n, TColor colour);

// 1-bit borders: the source is taken as ie1g (converted on a copy when needed) and the
// destination is ie1g.
void BitmapAddRand1gweiss(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapAddRand1gschwarz(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapAddRand1g(const TIEBitmap& source, TIEBitmap& destination, int n,
                     int v);  // v <= 0 black
void BitmapAddRand1gr(const TIEBitmap& source, TIEBitmap& destination, int n, int v);
void BitmapAddRand1gl(const TIEBitmap& source, TIEBitmap& destination, int n, int v);
void BitmapAddRand1go(const TIEBitmap& source, TIEBitmap& destination, int n, int v);
void BitmapAddRand1gu(const TIEBitmap& source, TIEBitmap& destination, int n, int v);
void BitmapAddExRand1gr(const TIEBitmap& source, TIEBitmap& destination,
                        int n);  // last column repeated
void BitmapAddExRand1gl(const TIEBitmap& source, TIEBitmap& destination,
                        int n);  // first column repeated
void BitmapAddExRand1go(const TIEBitmap& source, TIEBitmap& destination,
                        int n);  // first row repeated
void BitmapAddExRand1gu(const TIEBitmap& source, TIEBitmap& destination,
                        int n);  // last row repeated
void BitmapAddRand1gweissS(TIEBitmap& image, int n);
void BitmapAddRand1gschwarzS(TIEBitmap& image, int n);
void BitmapAddRand1gS(TIEBitmap& image, int n, int v);
void BitmapAddRand1grS(TIEBitmap& image, int n, int v);
void BitmapAddRand1glS(TIEBitmap& image, int n, int v);
void BitmapAddRand1goS(TIEBitmap& image, int n, int v);
void BitmapAddRand1guS(TIEBitmap& image, int n, int v);
void BitmapAddExRand1grS(TIEBitmap& image, int n);
void BitmapAddExRand1glS(TIEBitmap& image, int n);
void BitmapAddExRand1goS(TIEBitmap& image, int n);
void BitmapAddExRand1guS(TIEBitmap& image, int n, int unused = 0);

// Crops, same format: four sides (W-2n) x (H-2n) from (n, n); r/l/o/u one side.
void BitmapRemoveRand(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapRemoveRandr(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapRemoveRandl(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapRemoveRando(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapRemoveRandu(const TIEBitmap& source, TIEBitmap& destination, int n);
void BitmapRemoveRandS(TIEBitmap& image, int n);
void BitmapRemoveRandrS(TIEBitmap& image, int n);
void BitmapRemoveRandlS(TIEBitmap& image, int n);
void BitmapRemoveRandoS(TIEBitmap& image, int n);
void BitmapRemoveRanduS(TIEBitmap& image, int n);

// Borders that pad W + 2n (H + 2n) up to the next multiple of m = 2^level (level clamped
// to 1..12) that is greater: oben = links = n, rechts = n + m - (W + 2n) mod m, unten alike.
TBildRaender getBildRaender(const TIEBitmap& image, int n, int level);
// Pads the image in place by mirror borders (right, bottom, top, left).
void SpiegelBildRaender(TIEBitmap& image, TBildRaender borders);
// Crops those borders again (right, bottom, top, left).
void removeBildRaender(TIEBitmap& image, TBildRaender borders);

#pragma once

namespace tessaly {

// Window designs measure in twips, 1/1440 inch: 15 twips a pixel at 96 dots per inch.
inline constexpr double kTwipsPerInch = 1440.0;

inline double twipsToPixels(double twips, double dotsPerInch)
{
    return twips * dotsPerInch / kTwipsPerInch;
}

inline double pixelsToTwips(double pixels, double dotsPerInch)
{
    return pixels * kTwipsPerInch / dotsPerInch;
}

} // namespace tessaly

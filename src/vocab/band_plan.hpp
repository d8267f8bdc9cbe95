#pragma once
// vocab/band_plan.hpp: the 800 MHz band plan of the radios, in one place
// for the screens and the codeplug: the mobile transmit band low to
// gap_top, the base receive band base to high (45 MHz above), on the
// standard raster and on the splinter raster 12.5 kHz below it; channels
// 25 kHz apart.
namespace vocab {

struct BandPlan {
  double low, gap_top, base, high;
};
inline constexpr BandPlan standard_band{806.0125, 824.9875, 851.0125, 869.9875};
inline constexpr BandPlan splinter_band{806.0000, 824.9750, 851.0000, 869.9750};
inline constexpr double channel_spacing = 0.025;
inline constexpr double duplex_offset = 45.0;

// A frequency moved into the receive band: values above it become its top,
// the gap between the bands its bottom, a transmit frequency its paired
// receive frequency.  False when it lies below the transmit band.
constexpr bool to_receive_band(const BandPlan& b, double& f) {
  if (f > b.high) f = b.high;
  if (f > b.gap_top && f < b.base) f = b.base;
  if (f >= b.low && f <= b.gap_top) f += duplex_offset;
  return !(f < b.low);
}

}  // namespace vocab

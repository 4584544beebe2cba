#pragma once

namespace console {

// The console's 16 text colours, by the numbers SetColor takes.
enum Colour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// A foreground number this far above a colour is that colour, blinking.
inline constexpr int kBlinkingOffset = 16;

constexpr int Blinking(Colour colour) { return colour + kBlinkingOffset; }

}  // namespace console

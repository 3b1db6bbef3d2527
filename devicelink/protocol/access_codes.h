// The access codes the device asks for before it takes or gives up boot code and flash images, and the code that
// switches it into boot-code download. They are kept here only: the defaults are the codes the devices ship with,
// and the application replaces them from its settings at start-up.
//
// The codes are secrets of the device: nothing may log, show or store them in the clear. Only the bytes sent to
// the device and the comparisons of received access codes use them.
#pragma once

#include <string>

struct TTAG_ACCESS_CODES {
  // Boot-code mode (BOTMOD): enter the mode, then store or retrieve.
  std::string bootEnter = "WIRPANGLUXFERTA";
  std::string bootStore = "JUNVAKPOLIBRESQUATIM";
  std::string bootRetrieve = "HALQUIMBERZOTNAVYKPLEWS";
  // Flash-image mode (FLSMOD).
  std::string flashEnter = "PEKRUMYOZALIFTORN";
  std::string flashStore = "GRUMPELWITZOKNAVBEXLOR";
  std::string flashRetrieve = "BOVINUXKERLAPQUIZTOMHEDYS";
  // Non-menu command that puts the device into its boot-code download mode.
  std::string bootDownload = "QUORBAVELINTHMOSKRIFDUX";

  bool operator==(const TTAG_ACCESS_CODES&) const = default;
};

// The codes in use for every processor created from now on (the defaults until the application sets its own).
[[nodiscard]] TTAG_ACCESS_CODES GetDeviceAccessCodes();
void SetDeviceAccessCodes(const TTAG_ACCESS_CODES& codes);
// Back to the defaults.
void ResetDeviceAccessCodes();

#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/devsim/personality.h"
#include "tests/e2e/tmodem_peer.h"

namespace devsim {

class DeviceSimulator;
class MenuUnit;

// What the device knows and does about firmware downloads; the test sets it before the download.
struct FirmwareSetup {
  int deviceType = 5;
  // Answers to "MSZAPP?", "MSZBOT?" and "APPMSK?" (hexadecimal); nullopt: the question goes unanswered.
  std::optional<long> appLimit = 2097152;
  std::optional<long> bootLimit = 16384;
  std::optional<std::string> appMask = "0001";
  // The non-menu command that opens the boot-code download; a setting of the device, like the program's.
  std::string bootAccessCode = "QUORBAVELINTHMOSKRIFDUX";
  // The file the program was given: the rebuilt image must be exactly this. Empty: any image with the marker the
  // command calls for.
  Bytes expectedImage;
  // Sent as they are between the end of the transfer and the storage acknowledgement (tagged ACTSTA reports).
  std::vector<Bytes> activityReports;

  // Faults.
  int hangUpAtBlock = 0;             // hang up when this data block (1, 2, ...) arrives
  bool hangUpBeforeStorage = false;  // acknowledge the end of the transfer, then hang up
  bool neverAcknowledgeStorage = false;
};

// What became of the last download.
struct FirmwareOutcome {
  enum class State {
    Idle,       // no download began
    Receiving,  // the block transfer runs
    Stored,     // the image was rebuilt, matched and acknowledged
    Refused,    // the image was rebuilt and refused with NAK
    Broken,     // the transfer ended without its end (hang-up, the program's ESC)
  };
  State state = State::Idle;
  std::string command;        // "NEWAPP", "NEWAPPRAM" or "NEWBOOT"
  bool bootCodeMode = false;  // the access code was received
  bool sawHeader = false;
  tmodem_peer::HeaderFields header;
  Bytes image;          // as rebuilt
  std::string refusal;  // why it was refused, or why the transfer broke
  int storageAcks = 0;  // acknowledgements sent after the transfer
};

// The newer platform's firmware receiver. It answers the download's questions (size limits, the non-menu
// "DEVICETYPE" with "APP,<type>" or, while the boot code runs, "BOOT,<type>", the application mask) and the boot
// access code, and on SYN "N,NEWAPP" CR, ",NEWAPPRAM" CR or (after the access code) ",NEWBOOT" CR takes the image
// over the block transfer (the independent peer's receiver). It then expands the data (modes 0 and 6), compares it
// with the expected file and answers: for an application one ACK when its ASYSTA setting is 1, two when it runs its
// boot code and the image carries the BOOTACK tag, none when ASYSTA is 0; for boot code always the final ACK. A bad
// image gets NAK in place of the acknowledgements.
//
// OnBytes runs on the device thread; the other operations are thread-safe.
class FirmwareReceiver {
 public:
  // unit must outlive the receiver; its store holds ASYSTA.
  FirmwareReceiver(MenuUnit& unit, bool runsBootCode);
  ~FirmwareReceiver();

  // Replaces the setup and forgets the last outcome.
  void Configure(FirmwareSetup setup);
  [[nodiscard]] FirmwareSetup Setup() const;
  [[nodiscard]] FirmwareOutcome Outcome() const;
  [[nodiscard]] bool RunsBootCode() const { return m_bootCode; }

  // Every byte while a transfer runs; the firmware questions and commands otherwise; Match::None for the rest.
  Match OnBytes(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device);

 private:
  Match OnTransferBytes(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device);
  // A batch made only of the size-limit and mask questions.
  Match OnMenu(std::size_t length, const std::string& body, std::vector<Reply>& replies);
  std::optional<Reply> AnswerNonMenu(const std::string& command, const std::string& argument);
  void Finish(std::vector<Reply>& replies, DeviceSimulator& device);
  // The rebuilt image, or nullopt with the reason in m_outcome.refusal.
  std::optional<Bytes> Rebuild();
  [[nodiscard]] bool AsyncStatusOn() const;

  MenuUnit& m_unit;
  const bool m_bootCode;

  mutable std::mutex m_mutex;  // guards the members below
  FirmwareSetup m_setup;
  FirmwareOutcome m_outcome;
  std::unique_ptr<tmodem_peer::ReceiverMachine> m_transfer;
};

// True when an application image declares the named tag (its records read with every length checked).
bool ImageHasTag(ByteView image, std::string_view name);

}  // namespace devsim

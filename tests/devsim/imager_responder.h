#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/devsim/menu_protocol.h"
#include "tests/devsim/personality.h"
#include "tests/devsim/settings_store.h"

namespace devsim {

class DeviceSimulator;
class MenuUnit;

// What the imager's camera sees at sensor column x, row y: a smooth diagonal ramp folded back every 224 levels, so
// that a wrong window, step or orientation shows in every picture while JPEG keeps it close.
std::uint8_t ScenePixel(int x, int y);
// A picture of width x height pixels, top row first: every step-th sensor column and row from left and top.
Bytes ScenePicture(int left, int top, int width, int height, int step);

// The device's own image codes, written apart from the program's codecs.
// Grey KIM code: a 4-bit delta per pixel, or 8 followed by the pixel's two nibbles; padded with the code 8.
Bytes EncodeGreyKim(const Bytes& pixels);
// Binary run code: alternating white and black runs (pixels at or above 128 are white), a leading 1 when the first
// run is black, 0 for 255 pixels without a change of colour.
Bytes EncodeRunKim(const Bytes& pixels);
// Baseline one-component JPEG; empty when the encoder fails.
Bytes EncodeJpeg(const Bytes& pixels, int width, int height, int quality);
// A tagged frame: SYN 0xFE, the length, CR, the command, protocol 2, the parameters as written ("1T"), GS, payload.
Bytes TaggedFrame(const std::string& command, const std::string& parameters, const Bytes& payload);

// The imaging side of an area imager: snapshots, preview images, the trigger, and the imaging configuration items.
//
// Newer platform: "IMGSNP...;IMGSHP..." (or "IMGSNP...,SHP...", the second item inheriting its group) ships a picture
// at once: as a tagged IMGSHP message, or, as a stream, the image bytes followed by the batch's answer with the ship
// command spelled out. While the trigger mode is 5 a trigger pull (the test's PullTrigger, or SYN "T" CR from the
// program) is reported as a TRGEVT tagged message. The configuration items (SNP* and IMG* settings) are answered as
// entries with status bytes, a later item of the same group dropping its three letters after a ","; an out-of-range
// value gets NAK. A whole group ("SNP?") is answered like any prefix query, every setting named in full. Settings the
// product's data set holds come from the unit's store; the rest live here.
//
// Older platform: "IMGCAP...!" arms a capture, fired by the next trigger pull as a raw "]!!)" KIM image; "IMGABT."
// drops it.
//
// OnBytes and AnswerPart run on the device thread; the other operations are thread-safe.
class ImagerResponder {
 public:
  enum class ImageForm {
    Tagged,  // an IMGSHP tagged message
    Stream,  // JPEG (format 6) or "]!!)" KIM (format 0) bytes, closed by the answer echoing IMGSHP
  };

  // unit must outlive the responder; its profile names the sensor size (IMGMXX, IMGMXY).
  ImagerResponder(MenuUnit& unit, bool newerPlatform);

  // Trigger frames, ship batches and batches made only of configuration items; Match::None for everything else,
  // which the menu device answers.
  Match OnBytes(ByteView pending, std::vector<Reply>& replies);
  // The imager's single commands inside other batches: power, aimer, capture and abort, and trigger mode writes
  // (answered by the unit, watched here). False for the rest.
  bool AnswerPart(const MenuPart& part, char terminator, ReplyBuilder& reply);

  // The user pulls the trigger. True when that sent something (a trigger event, or the armed raw image).
  bool PullTrigger(DeviceSimulator& device);
  void SetImageForm(ImageForm form);
  [[nodiscard]] bool AimerOn() const;
  [[nodiscard]] bool CaptureArmed() const;
  [[nodiscard]] int TriggerMode() const;
  [[nodiscard]] int SensorWidth() const { return m_width; }
  [[nodiscard]] int SensorHeight() const { return m_height; }

  // An image the program shipped: "imgput" with a frame buffer and "N", accepted, then the 36-character "]!!)8bT("
  // header and a grey KIM stream, which the device decodes with its own reading of the code.
  struct ShippedImage {
    int buffer = 0;
    std::string header;  // the 36 characters as received
    int width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0, step = 0;
    Bytes pixels;  // width x height, top row first
    Bytes stream;  // the coded bytes as received, pad included
  };
  [[nodiscard]] std::vector<ShippedImage> ShippedImages() const;

 private:
  struct Capture {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive, as IMGCAP gives them
    int step = 1;
    int depth = 8;
  };

  void AnswerShipBatch(const std::vector<MenuPart>& parts, char terminator, std::vector<Reply>& replies);
  Reply AnswerConfigBatch(const std::vector<MenuPart>& parts, char terminator);
  bool IsConfigPart(const MenuPart& part, char terminator);
  // The store that holds a configuration item: the unit's when its data set has the setting, else the imager's.
  SettingsStore& StoreOf(const std::string& tag);
  long ConfigNumber(const std::string& tag);
  // The bytes that carry the picture an IMGSHP command asks for; nullopt when an argument is out of range.
  std::optional<Bytes> Ship(const std::string& arguments, ImageForm form);
  bool ArmCapture(const std::string& arguments);
  Bytes RawImage(const Capture& capture) const;
  // Takes the header and stream of an announced image as they arrive; Match::Wait until the last pixel.
  Match ReceiveShipped(ByteView pending);

  // Device thread only: the image being received after an accepted "imgput".
  struct Incoming {
    ShippedImage image;
    std::size_t scanned = 0;  // stream bytes decoded so far
    int predictor = 0;
    int escape = 0;  // nibbles of an escape still to come
    int high = 0;
  };
  std::optional<Incoming> m_incoming;
  std::vector<ShippedImage> m_shipped;  // guarded by m_mutex

  MenuUnit& m_unit;
  const bool m_newer;
  int m_width = 640;
  int m_height = 480;
  SettingsStore m_items;  // device thread only

  mutable std::mutex m_mutex;  // guards the members below
  ImageForm m_form = ImageForm::Tagged;
  int m_triggerMode = 0;
  bool m_aimer = false;
  std::optional<Capture> m_capture;
};

}  // namespace devsim

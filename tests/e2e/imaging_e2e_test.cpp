// Imaging end to end: the command engine against the simulated imagers, with nothing scripted. Snapshots on both
// platforms, preview, cancel and the configuration items; every image is taken from the delivery target and decoded
// as the application decodes it, then compared with what the imager's camera saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "devicelink/handler/post_transfer_processors.h"
#include "devicelink/image/timage.h"
#include "devicelink/session/device_session_test_support.h"
#include "devicelink/session/image_items.h"
#include "tests/devsim/imager_responder.h"

using namespace device_session_test;
using devsim::Bytes;
using devsim::ImagerResponder;

namespace {

// An image as the application sees it: the delivered tag serialised and loaded into an image object, back in the
// working form.
struct Picture {
  int status = 0;
  int format = -1;  // as delivered
  int width = 0;
  int height = 0;
  Bytes pixels;
};

struct Delivery : TTAG_IMAGE_POST_TRANSFER_PROCESSOR {
  std::vector<Picture> pictures;
  std::string text;

  void ProcessImage(int* result, char*, TTAG* tag) override {
    Picture picture;
    picture.status = *result;
    auto* image = dynamic_cast<TTAG_IMAGE*>(tag);
    TSTRING message;
    if (image != nullptr && image->BuildTaggedMessage(&message, true)) {
      picture.format = image->m_nFormat;
      TIMAGE decoded(&message);
      if (decoded.UnformatImage()) {
        picture.width = decoded.m_nWidth;
        picture.height = decoded.m_nHeight;
        const TSTRING& data = *decoded.m_pImageData;
        picture.pixels.assign(data.buffer, data.buffer + data.size);
      }
    }
    pictures.push_back(std::move(picture));
  }
  void ProcessTextMessage(int*, char*, TSTRING* t) override { text.append(t->buffer, t->size); }
};

// An imager the engine has identified, its images going to the delivery target. Every image here arrives whole, so
// the waits for its bytes only need to outlast a device thread that a loaded machine leaves waiting.
struct ImagingBench {
  explicit ImagingBench(std::shared_ptr<devsim::MenuDevice> device) : bench(std::move(device), Links()) {
    CReceivedDataParser::Timeouts timeouts;
    timeouts.textSilenceMs = 20;
    timeouts.rawHeaderMs = kAnswerTimeoutMs;
    timeouts.rawByteMs = kAnswerTimeoutMs;
    timeouts.rawSilenceMs = kAnswerTimeoutMs;
    timeouts.jpegChunkMs = kAnswerTimeoutMs;
    bench.session.SetReceivedDataTimeouts(timeouts);
    identified = bench.opened && bench.session.DetermineDeviceType();
    bench.ClearLog();
  }
  DeviceSessionLinks Links() {
    DeviceSessionLinks links;
    links.imageDelivery = &delivery;
    return links;
  }
  ImagerResponder& Imager() { return *bench.personality->Imager(); }

  // Runs the received-data parser until `count` images have been delivered in all, or twenty seconds have passed.
  bool ReceiveImages(std::size_t count) {
    const auto start = Clock::now();
    while (delivery.pictures.size() < count && MsSince(start) < 20000)
      bench.session.ProcessReceivedData(nullptr, false);
    return delivery.pictures.size() >= count;
  }
  // Runs the parser for a while and reports whether anything at all arrived.
  bool AnythingArrives() {
    const std::size_t pictures = delivery.pictures.size(), text = delivery.text.size();
    const auto start = Clock::now();
    while (MsSince(start) < 300) bench.session.ProcessReceivedData(nullptr, false);
    return delivery.pictures.size() != pictures || delivery.text.size() != text;
  }

  Delivery delivery;
  Bench bench;
  bool identified = false;
};

// The menu commands the device received, in order, without their SYN "M" CR.
std::vector<std::string> MenuCommands(Bench& b) {
  const Bytes received = b.sim.Log().Received();
  const std::string all(received.begin(), received.end());
  std::vector<std::string> out;
  std::size_t at = all.find(kMenu);
  while (at != std::string::npos) {
    const std::size_t next = all.find('\x16', at + kMenu.size());
    out.push_back(all.substr(at + kMenu.size(), next == std::string::npos ? std::string::npos : next - at - 3));
    at = all.find(kMenu, at + kMenu.size());
  }
  return out;
}

// JPEG keeps the camera's smooth picture close; any other way of getting it wrong is far off.
void ExpectPicture(const Picture& got, const Bytes& expected, int width, int height, bool exact) {
  EXPECT_EQ(got.status, 1);
  ASSERT_EQ(got.width, width);
  ASSERT_EQ(got.height, height);
  ASSERT_EQ(got.pixels.size(), expected.size());
  if (exact) {
    EXPECT_EQ(got.pixels, expected);
    return;
  }
  long total = 0;
  int worst = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int d = std::abs(int(got.pixels[i]) - int(expected[i]));
    total += d;
    worst = std::max(worst, d);
  }
  EXPECT_LE(double(total) / double(expected.size()), 3.0);
  EXPECT_LE(worst, 24);
}

TEST(ImagerCodes, KimCodesOfTheWorkedExamples) {
  const struct {
    int line;
    bool grey;
    Bytes pixels;
    Bytes code;
  } rows[] = {
      {__LINE__, true, {100, 103, 95}, {0x86, 0x43, 0x85, 0xF8}},
      {__LINE__, true, {7, 15}, {0x80, 0x78, 0x0F}},  // a difference of exactly 8 is written in full
      {__LINE__, false, {255, 255, 255, 0, 0, 255, 255, 255, 255, 255}, {3, 2, 5}},
      {__LINE__, false, {0, 0, 255}, {1, 2, 1}},
      {__LINE__, false, Bytes(300, 255), {0, 45}},
      {__LINE__, false, Bytes(511, 0), {1, 0, 0, 1}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.grey ? devsim::EncodeGreyKim(row.pixels) : devsim::EncodeRunKim(row.pixels), row.code)
        << "line " << row.line;
  }
}

// Newer platform: the snapshot arms, the trigger fires it, the picture arrives in either form.
TEST(Snapshot, NewerImagerShipsThePictureWhenTheTriggerIsPulled) {
  const struct {
    int line;
    ImagerResponder::ImageForm form;
    bool pullByProgram;  // SYN "T" CR from the engine instead of the user's finger
    bool aimer;
    int left, right, top, bottom, step;
    std::string ship;
  } rows[] = {
      {__LINE__, ImagerResponder::ImageForm::Tagged, false, false, 0, 64, 0, 48, 1, "IMGSNP1L1P,SHP6F0L0T63R47B1S8D."},
      {__LINE__, ImagerResponder::ImageForm::Stream, false, true, 100, 228, 40, 136, 2,
       "IMGSNP1L1P,SHP6F100L40T227R135B2S8D."},
      {__LINE__, ImagerResponder::ImageForm::Tagged, true, false, 10, 74, 20, 68, 1,
       "IMGSNP1L1P,SHP6F10L20T73R67B1S8D."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("line " + std::to_string(row.line));
    ImagingBench b(std::make_shared<devsim::NewerImager>());
    ASSERT_TRUE(b.identified);
    b.Imager().SetImageForm(row.form);

    ASSERT_EQ(b.bench.session.Snapshot(row.left, row.right, row.top, row.bottom, row.step, 8, row.aimer), 1);
    EXPECT_EQ(b.bench.session.IsSnapshotMode(), 1);
    EXPECT_EQ(b.Imager().TriggerMode(), 5);
    EXPECT_EQ(b.Imager().AimerOn(), row.aimer);
    EXPECT_TRUE(b.delivery.pictures.empty());

    if (row.pullByProgram) {
      ASSERT_TRUE(b.bench.session.TriggerOn());
    } else {
      ASSERT_TRUE(b.Imager().PullTrigger(b.bench.sim));
    }
    ASSERT_TRUE(b.ReceiveImages(1)) << b.bench.sim.Log().Dump();

    std::vector<std::string> expected = {"TRGMOD$!", "TRGMOD5;TSTAOF!"};
    if (row.aimer) expected.push_back("TSTAON!");
    expected.insert(expected.end(), {"TSTAOF!", "TRGMOD0!", row.ship});
    EXPECT_EQ(MenuCommands(b.bench), expected);
    const int width = (row.right - row.left) / row.step, height = (row.bottom - row.top) / row.step;
    EXPECT_EQ(b.delivery.pictures[0].format, 6);
    ExpectPicture(b.delivery.pictures[0], devsim::ScenePicture(row.left, row.top, width, height, row.step), width,
                  height, false);
    EXPECT_EQ(b.bench.session.IsSnapshotMode(), 0);
    EXPECT_EQ(b.Imager().TriggerMode(), 0);  // restored
    EXPECT_FALSE(b.Imager().AimerOn());
  }
}

// Older platform: power held, the capture armed by IMGCAP, and the raw KIM image on the trigger pull, to the pixel.
TEST(Snapshot, OlderImagerSendsTheRawImageOnTheTriggerPull) {
  const struct {
    int line;
    int left, right, top, bottom, step, depth;
    bool aimer;
    std::string capture;
  } rows[] = {
      {__LINE__, 0, 64, 0, 48, 1, 8, false, "IMGCAP0L0T64R48B1S0A8D!"},
      {__LINE__, 20, 148, 10, 106, 2, 8, true, "IMGCAP20L10T148R106B2S1A8D!"},
      {__LINE__, 0, 640, 0, 480, 4, 8, false, "IMGCAP0L0T640R480B4S0A8D!"},
      {__LINE__, 0, 200, 0, 120, 1, 1, false, "IMGCAP0L0T200R120B1S0A1D!"},  // black and white, as runs
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("line " + std::to_string(row.line));
    ImagingBench b(std::make_shared<devsim::OlderImager>());
    ASSERT_TRUE(b.identified);
    ASSERT_EQ(b.bench.session.Snapshot(row.left, row.right, row.top, row.bottom, row.step, row.depth, row.aimer), 1);
    EXPECT_EQ(MenuCommands(b.bench), (std::vector<std::string>{"pwr_on1!", row.capture}));
    EXPECT_TRUE(b.Imager().CaptureArmed());
    EXPECT_EQ(b.Imager().AimerOn(), row.aimer);
    EXPECT_FALSE(b.AnythingArrives());  // nothing until the trigger

    ASSERT_TRUE(b.Imager().PullTrigger(b.bench.sim));
    ASSERT_TRUE(b.ReceiveImages(1)) << b.bench.sim.Log().Dump();
    const int width = (row.right - row.left) / row.step, height = (row.bottom - row.top) / row.step;
    Bytes expected = devsim::ScenePicture(row.left, row.top, width, height, row.step);
    if (row.depth == 1) {
      for (std::uint8_t& p : expected) p = p >= 128 ? 255 : 0;
    }
    ExpectPicture(b.delivery.pictures[0], expected, width, height, true);
    EXPECT_EQ(b.bench.session.IsSnapshotMode(), 0);
    EXPECT_TRUE(b.delivery.text.empty()) << Printable(b.delivery.text);
  }
}

// A capture command of the imaging view, sent without waiting: the picture comes in the format asked for.
TEST(Snapshot, ACaptureCommandShipsThePictureInTheFormatAskedFor) {
  const struct {
    int line;
    ImagerResponder::ImageForm form;
    std::string command;
    int format;  // as delivered
  } rows[] = {
      {__LINE__, ImagerResponder::ImageForm::Tagged, "IMGSHP8L4T71R51B5F.", 5},  // raw grey
      {__LINE__, ImagerResponder::ImageForm::Tagged, "IMGSHP8L4T71R51B0F.", 0},  // KIM
      {__LINE__, ImagerResponder::ImageForm::Stream, "IMGSHP8L4T71R51B0F.", 5},  // "]!!)" KIM stream
      {__LINE__, ImagerResponder::ImageForm::Stream, "IMGSHP8L4T71R51B6F.", 6},  // JPEG stream
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("line " + std::to_string(row.line));
    ImagingBench b(std::make_shared<devsim::NewerImager>());
    ASSERT_TRUE(b.identified);
    b.Imager().SetImageForm(row.form);
    ASSERT_TRUE(b.bench.session.SendMenuCommand(row.command.c_str()));
    ASSERT_TRUE(b.ReceiveImages(1)) << b.bench.sim.Log().Dump();
    EXPECT_EQ(b.delivery.pictures[0].format, row.format);
    // The device's subsample setting (2) applies: 32 x 24 of the 64 x 48 window.
    ExpectPicture(b.delivery.pictures[0], devsim::ScenePicture(8, 4, 32, 24, 2), 32, 24, row.format != 6);
  }
}

TEST(Snapshot, CancelDisarmsOnBothPlatformsAndATriggerEventWithoutSnapshotDoesNothing) {
  {
    ImagingBench b(std::make_shared<devsim::NewerImager>());
    ASSERT_TRUE(b.identified);
    b.bench.session.OnTriggerEvent(1);  // nothing armed
    EXPECT_TRUE(MenuCommands(b.bench).empty());

    ASSERT_EQ(b.bench.session.Snapshot(0, 64, 0, 48, 1, 8, true), 1);
    EXPECT_TRUE(b.bench.session.CancelSnapshot());
    EXPECT_EQ(b.bench.session.IsSnapshotMode(), 0);
    EXPECT_EQ(MenuCommands(b.bench),
              (std::vector<std::string>{"TRGMOD$!", "TRGMOD5;TSTAOF!", "TSTAON!", "TSTAOF!", "TRGMOD0!"}));
    EXPECT_EQ(b.Imager().TriggerMode(), 0);
    EXPECT_FALSE(b.Imager().AimerOn());
    EXPECT_FALSE(b.Imager().PullTrigger(b.bench.sim));  // an ordinary pull: no event, no picture
    EXPECT_FALSE(b.AnythingArrives());
  }
  {
    ImagingBench b(std::make_shared<devsim::OlderImager>());
    ASSERT_TRUE(b.identified);
    ASSERT_EQ(b.bench.session.Snapshot(0, 64, 0, 48, 1, 8, false), 1);
    EXPECT_TRUE(b.bench.session.CancelSnapshot());
    EXPECT_EQ(b.bench.session.IsSnapshotMode(), 0);
    EXPECT_EQ(MenuCommands(b.bench).back(), "IMGABT.");
    EXPECT_FALSE(b.Imager().CaptureArmed());
    EXPECT_FALSE(b.Imager().PullTrigger(b.bench.sim));
    EXPECT_FALSE(b.AnythingArrives());
  }
}

// Each preview image asks for the next; once preview is off, nothing more is asked for.
TEST(Preview, NewerImagerImagesFollowEachOtherUntilPreviewStops) {
  ImagingBench b(std::make_shared<devsim::NewerImager>());
  ASSERT_TRUE(b.identified);
  const std::string preview = "IMGSNP1U1P;IMGSHP3S6F30J.";
  ASSERT_TRUE(b.bench.session.PreviewMode(true, 3, 6, 30));
  EXPECT_EQ(b.bench.session.IsPreviewModeEnabled(), 1);
  ASSERT_TRUE(b.ReceiveImages(2)) << b.bench.sim.Log().Dump();

  ASSERT_TRUE(b.bench.session.PreviewMode(false, 0, 0, 0));
  EXPECT_EQ(b.bench.session.IsPreviewModeEnabled(), 0);
  // The image already asked for still comes, and nothing after it.
  const std::size_t delivered = b.delivery.pictures.size();
  EXPECT_TRUE(b.ReceiveImages(delivered + 1));
  EXPECT_FALSE(b.AnythingArrives());
  const auto commands = MenuCommands(b.bench);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), preview), static_cast<long>(delivered) + 1);
  EXPECT_EQ(b.delivery.pictures.size(), delivered + 1);

  // The whole sensor, every third pixel.
  const int width = 1280 / 3, height = 800 / 3;
  for (const Picture& picture : b.delivery.pictures) {
    ExpectPicture(picture, devsim::ScenePicture(0, 0, width, height, 3), width, height, false);
  }
  EXPECT_TRUE(b.delivery.text.empty()) << Printable(b.delivery.text);
}

TEST(Preview, OlderImagerHasNone) {
  ImagingBench b(std::make_shared<devsim::OlderImager>());
  ASSERT_TRUE(b.identified);
  EXPECT_FALSE(b.bench.session.PreviewMode(true, 3, 6, 30));
  EXPECT_EQ(b.bench.session.IsPreviewModeEnabled(), 0);
  for (const std::string& command : MenuCommands(b.bench)) EXPECT_EQ(command.find("IMGSNP"), std::string::npos);
}

_tagIMAGE_ACQUISITION Acquisition(int32_t mask) {
  _tagIMAGE_ACQUISITION a{};
  a.size = sizeof a;
  a.mask = mask;
  return a;
}

_tagIMAGE_TRANSFER Transfer(int32_t mask) {
  _tagIMAGE_TRANSFER t{};
  t.size = sizeof t;
  t.mask = mask;
  return t;
}

TEST(ConfigItems, AcquisitionItemsRoundTripAndAnOutOfRangeValueIsRefused) {
  ImagingBench b(std::make_shared<devsim::NewerImager>());
  ASSERT_TRUE(b.identified);
  CDeviceSession& s = b.bench.session;

  // The device's own values, the whole group at once; negative values keep their sign.
  _tagIMAGE_ACQUISITION defaults = Acquisition(0x1FF);
  ASSERT_EQ(s.ReadConfigItem(SETUP_DEFAULT, CONFIG_IMAGE_ACQUISITION, &defaults), 1);
  EXPECT_EQ(defaults.SNPWHT, -1);
  EXPECT_EQ(defaults.SNPEXP, -1);
  EXPECT_EQ(defaults.SNPLED, 1);  // the data set's default
  EXPECT_EQ(defaults.SNPFRM, 30);

  _tagIMAGE_ACQUISITION write = Acquisition(0x1FF);
  write.SNPWHT = 200;
  write.SNPDEL = 150;
  write.SNPTRY = 3;
  write.SNPLED = 0;
  write.SNPAIM = 1;  // never written
  write.SNPGAN = 2;
  write.SNPEXP = 2500;
  write.SNPFRM = 15;
  write.SNPSTY = 2;
  ASSERT_EQ(s.WriteConfigItem(CONFIG_IMAGE_ACQUISITION, &write), 1);
  EXPECT_EQ(write.SNPAIM, 0);  // what the device holds
  // The answer let the later items inherit their group (the device logs what it sent once the write returned).
  const Bytes inherited = devsim::ToBytes("SNPWHT200" + ACK + ",DEL150" + ACK + ",TRY3" + ACK + ",LED0");
  EXPECT_TRUE(b.bench.sim.WaitUntil([&] { return devsim::Contains(b.bench.sim.Log().Sent(), inherited); },
                                    std::chrono::milliseconds(kAnswerTimeoutMs)));

  CDeviceSession::LastKnownConfigItems() = {};  // what follows comes from the device
  _tagIMAGE_ACQUISITION read = Acquisition(0x1FF);
  ASSERT_EQ(s.ReadConfigItem(SETUP_CURRENT, CONFIG_IMAGE_ACQUISITION, &read), 1);
  EXPECT_EQ(MenuCommands(b.bench).back(), "SNP?.");
  EXPECT_EQ(read.SNPWHT, 200);
  EXPECT_EQ(read.SNPDEL, 150);
  EXPECT_EQ(read.SNPTRY, 3);
  EXPECT_EQ(read.SNPLED, 0);
  EXPECT_EQ(read.SNPAIM, 0);
  EXPECT_EQ(read.SNPGAN, 2);
  EXPECT_EQ(read.SNPEXP, 2500);
  EXPECT_EQ(read.SNPFRM, 15);
  EXPECT_EQ(read.SNPSTY, 2);

  // Gain 9 is beyond the device's range: refused, the rest of the write taken, the old gain kept on both sides.
  _tagIMAGE_ACQUISITION bad = Acquisition(ACQ_SNPGAN | ACQ_SNPFRM);
  bad.SNPGAN = 9;
  bad.SNPFRM = 20;
  EXPECT_EQ(s.WriteConfigItem(CONFIG_IMAGE_ACQUISITION, &bad), 0);
  EXPECT_EQ(bad.SNPGAN, 2);
  EXPECT_EQ(CDeviceSession::LastKnownConfigItems().acquisition.SNPGAN, 2);
  read = Acquisition(ACQ_SNPGAN | ACQ_SNPFRM);
  ASSERT_EQ(s.ReadConfigItem(SETUP_CURRENT, CONFIG_IMAGE_ACQUISITION, &read), 1);
  EXPECT_EQ(read.SNPGAN, 2);
  EXPECT_EQ(read.SNPFRM, 20);
}

TEST(ConfigItems, TransferItemsRoundTripWithTheirCodings) {
  ImagingBench b(std::make_shared<devsim::NewerImager>());
  ASSERT_TRUE(b.identified);
  CDeviceSession& s = b.bench.session;
  constexpr int32_t kAll = 0x1F3F;

  _tagIMAGE_TRANSFER write = Transfer(0x1734 | XFR_IMGSUB | XFR_IMGFMT);  // the application's mask and two more
  write.IMGSUB = 3;
  write.IMGWNL = 100;
  write.IMGWNT = 50;
  write.IMGWNR = 899;
  write.IMGWNB = 649;
  write.IMGHIS = false;
  write.IMGFMT = 1;  // the device's format 9
  write.IMGJQF = 75;
  write.IMGEDG = 12;
  write.IMGGAM = 450;
  write.IMGUSH = 128;
  write.IMGROT = true;
  ASSERT_EQ(s.WriteConfigItem(CONFIG_IMAGE_TRANSFER, &write), 1);
  EXPECT_NE(MenuCommands(b.bench).back().find("IMGFMT9;"), std::string::npos);

  CDeviceSession::LastKnownConfigItems() = {};
  _tagIMAGE_TRANSFER read = Transfer(kAll);
  ASSERT_EQ(s.ReadConfigItem(SETUP_CURRENT, CONFIG_IMAGE_TRANSFER, &read), 1);
  EXPECT_EQ(read.IMGBPP, 8);
  EXPECT_EQ(read.IMGSUB, 3);
  EXPECT_EQ(read.IMGWNL, 100);
  EXPECT_EQ(read.IMGWNT, 50);
  EXPECT_EQ(read.IMGWNR, 899);
  EXPECT_EQ(read.IMGWNB, 649);
  EXPECT_FALSE(read.IMGHIS);
  EXPECT_EQ(read.IMGFMT, 1);
  EXPECT_EQ(read.IMGJQF, 75);
  EXPECT_EQ(read.IMGEDG, 12);
  EXPECT_EQ(read.IMGGAM, 450);
  EXPECT_EQ(read.IMGUSH, 128);
  EXPECT_FALSE(read.IMGINF);
  EXPECT_TRUE(read.IMGROT);

  // Defaults: the whole sensor, JPEG.
  _tagIMAGE_TRANSFER defaults = Transfer(kAll);
  ASSERT_EQ(s.ReadConfigItem(SETUP_DEFAULT, CONFIG_IMAGE_TRANSFER, &defaults), 1);
  EXPECT_EQ(defaults.IMGWNR, 1279);
  EXPECT_EQ(defaults.IMGWNB, 799);
  EXPECT_EQ(defaults.IMGFMT, 2);
  EXPECT_TRUE(defaults.IMGHIS);

  // A window beyond the sensor is refused and the old window stays.
  _tagIMAGE_TRANSFER bad = Transfer(XFR_WINDOW);
  bad.IMGWNL = 0;
  bad.IMGWNT = 0;
  bad.IMGWNR = 2000;
  bad.IMGWNB = 799;
  EXPECT_EQ(s.WriteConfigItem(CONFIG_IMAGE_TRANSFER, &bad), 0);
  read = Transfer(XFR_WINDOW);
  ASSERT_EQ(s.ReadConfigItem(SETUP_CURRENT, CONFIG_IMAGE_TRANSFER, &read), 1);
  EXPECT_EQ(read.IMGWNR, 899);
}

}  // namespace

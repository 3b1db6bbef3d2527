// The tag classes: each one's parameter table as it goes on the wire with its defaults, and a frame built by hand
// parsed back into it.
#include "devicelink/protocol/tag_classes.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devicelink/protocol/ttag_test_port.h"

namespace {

// The factory captures just the command pointer, so the string must outlive it; the callers here
// pass literals. The three null arguments give a tag with no port, status or handler, which is
// enough for building and parsing in memory.
template <typename T>
std::function<std::unique_ptr<TTAG_WITH_PAYLOAD>()> Make(const char* command) {
  return [command] { return std::make_unique<T>(command, nullptr, nullptr, nullptr); };
}

// One tag serves a row twice: its untouched defaults are compared first, then the received frame
// is loaded into it and check looks at the fields.
struct ClassCase {
  int row;
  std::function<std::unique_ptr<TTAG_WITH_PAYLOAD>()> make;
  std::string defaults;  // what follows the command name and "2P" with the default values
  std::string received;  // parameters of a hand-built frame (its payload is "PAYLOAD")
  std::function<void(TTAG_WITH_PAYLOAD&)> check;
};

// Casting to a reference makes a mismatch between a row's make and its check throw std::bad_cast,
// so the test fails there instead of reading members of another class.
template <typename T>
T& As(TTAG_WITH_PAYLOAD& tag) {
  return dynamic_cast<T&>(tag);
}

TEST(TagClasses, DefaultsOnTheWireAndAHandBuiltFrameParsedBack) {
  const ClassCase cases[] = {
      {0, Make<TTAG_READER_CODE>("APPCOD"),
       "\"UNKNOWN\"FILE0CMP1STORE-1STARTADDRESS-1SIZE0BOOTMODEFLASHIMAGE-1CRC0REBOOT",
       "\"MainApplication\"FILE6CMP0STORE4096STARTADDRESS123456SIZE1BOOTMODEFLASHIMAGE4660CRC1REBOOT",
       [](TTAG_WITH_PAYLOAD& t) {
         // In a frame the value stands before its name: 6CMP0STORE means CMP 6 and STORE 0. Each
         // value here differs from its default, so a parameter skipped in parsing shows up.
         auto& tag = As<TTAG_READER_CODE>(t);
         EXPECT_EQ(Str(*tag.m_pFile), "MainApplication");
         EXPECT_EQ(tag.m_nCmp, 6);
         EXPECT_EQ(tag.m_nStore, 0);
         EXPECT_EQ(tag.m_nStartAddress, 4096);
         EXPECT_EQ(tag.m_nSize, 123456);
         EXPECT_EQ(tag.m_nBootModeFlashImage, 1);
         EXPECT_EQ(tag.m_nCrc, 4660);
         EXPECT_EQ(tag.m_nReboot, 1);
       }},
      {1, Make<TTAG_SCRIPT>("TPLSMS"), "\"UNKNOWN\"FILE0WG0DEF", "\"boot.js\"FILE9WG1DEF",
       [](TTAG_WITH_PAYLOAD& t) {
         auto& tag = As<TTAG_SCRIPT>(t);
         EXPECT_EQ(Str(*tag.m_pFile), "boot.js");
         EXPECT_EQ(tag.m_nWg, 9);
         EXPECT_EQ(tag.m_nDef, 1);
       }},
      {2, Make<TTAG_SCRIPT_HOST_COMMAND>("TPLSHC"), "", "1RSPREQ",
       [](TTAG_WITH_PAYLOAD& t) { EXPECT_EQ(t.m_nResponseRequired, 1); }},
      {3, Make<TTAG_SCRIPT_HOST_DATA>("TPLSHD"), "", "\"D1\"DEVADDR",
       [](TTAG_WITH_PAYLOAD& t) { EXPECT_EQ(Str(*t.m_pDeviceAddress), "D1"); }},
      {4, Make<TTAG_FILE>("FILSTO"), "\"UNKNOWN\"FILE0CMP9TYPE0WG", "\"a.dat\"FILE8CMP3TYPE2WG",
       [](TTAG_WITH_PAYLOAD& t) {
         auto& tag = As<TTAG_FILE>(t);
         EXPECT_EQ(Str(*tag.m_pFile), "a.dat");
         EXPECT_EQ(tag.m_nCmp, 8);
         EXPECT_EQ(tag.m_nType, 3);
         EXPECT_EQ(tag.m_nWg, 2);
       }},
      {5, Make<TTAG_DECODE_RESULT>("DECRES"), "0WCHAR", "\"j\"CID\"]C1\"AID1HOSTACK1WCHAR0INDREQ65535SEQNUM-7IMD",
       [](TTAG_WITH_PAYLOAD& t) {
         auto& tag = As<TTAG_DECODE_RESULT>(t);
         EXPECT_EQ(Str(*tag.m_pCid), "j");
         EXPECT_EQ(Str(*tag.m_pAid), "]C1");
         EXPECT_EQ(tag.m_nHostAck, 1);
         EXPECT_EQ(tag.m_nWChar, 1);
         EXPECT_EQ(tag.m_nIndReq, 0);
         EXPECT_EQ(tag.m_nSeqNum, 65535);
         EXPECT_EQ(tag.m_nImd, -7);
       }},
      {6, Make<TTAG_SYSTEM_INFORMATION>("SYSINF"), "", "2147483647WG1FC",
       [](TTAG_WITH_PAYLOAD& t) {
         auto& tag = As<TTAG_SYSTEM_INFORMATION>(t);
         EXPECT_EQ(tag.m_nWg, 2147483647);
         EXPECT_EQ(tag.m_nFc, 1);
       }},
      {7, Make<TTAG_MENU_COMMAND>("MNUCMD"), "", "1CMDRSPREQ1INDREQ\"SCN\"DEVNAME",
       [](TTAG_WITH_PAYLOAD& t) {
         auto& tag = As<TTAG_MENU_COMMAND>(t);
         EXPECT_EQ(tag.m_nCmdRspReq, 1);
         EXPECT_EQ(tag.m_nIndReq, 1);
         EXPECT_EQ(Str(*tag.m_pDeviceName), "SCN");
       }},
      {8, Make<TTAG_ACTIVITY_STATUS>("ACTSTA"), "0ACTIVITY0PROCESSED0TOTAL",
       "1ACTIVITY50PROCESSED200TOTAL\"base\\201\"RFSCAN",
       [](TTAG_WITH_PAYLOAD& t) {
         auto& tag = As<TTAG_ACTIVITY_STATUS>(t);
         EXPECT_EQ(tag.m_nActivity, 1);
         EXPECT_EQ(tag.m_nProcessed, 50);
         EXPECT_EQ(tag.m_nTotal, 200);
         // The frame carries base\201: the backslash takes the two hex digits 20 as one byte, a
         // space, and the 1 after them is plain text. The expected literal is split because \x201
         // would be read as a single escape.
         EXPECT_EQ(Str(*tag.m_pRfScan),
                   "base\x20"
                   "1");
       }},
  };
  for (const ClassCase& c : cases) {
    auto tag = c.make();
    const std::string command = Str(*tag->GetCommand());
    TSTRING out;
    ASSERT_TRUE(tag->BuildTaggedMessage(&out, false)) << "row " << c.row;
    // Building comes before loading, since loading would replace the defaults. Some parameters are
    // left out while untouched: DECRES sends just 0WCHAR here, although the send-all test lists
    // seven parameters for its class.
    EXPECT_EQ(Str(out), command + "2P" + c.defaults + kGs) << "row " << c.row;
    EXPECT_EQ(tag->GetPayload(), tag->Data()) << "row " << c.row;

    const std::string frame = Frame(command + "3P" + c.received + kGs + "PAYLOAD");
    TSTRING data(frame.data(), static_cast<unsigned>(frame.size()));
    EXPECT_EQ(tag->LoadTaggedImage(&data), TTAG_OK) << "row " << c.row;
    EXPECT_EQ(tag->m_nProtocol, 3) << "row " << c.row;
    EXPECT_EQ(Str(*tag->Data()), "PAYLOAD") << "row " << c.row;
    c.check(*tag);
  }
}

// The whole table of each class: with send-all every parameter goes out in table order with its default, and each
// integer takes exactly the values of its range (those without a range take any 32-bit value).
TEST(TagClasses, EveryParameterInOrderWithItsDefaultAndRange) {
  struct Range {
    const char* name;
    int min;
    int max;
  };
  struct Row {
    int row;
    std::function<std::unique_ptr<TTAG_WITH_PAYLOAD>()> make;
    std::string all;  // what follows the base parameters with send-all
    std::vector<Range> ranges;
    std::vector<const char*> unranged;
  };
  const Row rows[] = {
      {0,
       Make<TTAG_READER_CODE>("APPSTO"),
       "\"UNKNOWN\"FILE0CMP1STORE-1STARTADDRESS-1SIZE0BOOTMODEFLASHIMAGE-1CRC0REBOOT",
       {{"CMP", 0, 8}, {"STORE", 0, 1}, {"BOOTMODEFLASHIMAGE", 0, 1}, {"REBOOT", 0, 1}},
       {"STARTADDRESS", "SIZE", "CRC"}},
      {1, Make<TTAG_SCRIPT>("TPLRES"), "\"UNKNOWN\"FILE0WG0DEF", {{"WG", 0, 9}, {"DEF", 0, 1}}, {}},
      {2, Make<TTAG_SCRIPT_HOST_COMMAND>("TPLSHC"), "", {}, {}},
      {3, Make<TTAG_SCRIPT_HOST_DATA>("TPLSHD"), "", {}, {}},
      {4, Make<TTAG_FILE>("FILRET"), "\"UNKNOWN\"FILE0CMP9TYPE0WG", {{"CMP", 0, 8}, {"TYPE", 3, 11}, {"WG", 0, 9}}, {}},
      {5,
       Make<TTAG_DECODE_RESULT>("MSGGET"),
       "\"\"CID\"\"AID0HOSTACK0WCHAR1INDREQ0SEQNUM0IMD",
       {{"HOSTACK", 0, 1}, {"WCHAR", 0, 1}, {"INDREQ", 0, 1}},
       {"SEQNUM", "IMD"}},
      {6, Make<TTAG_SYSTEM_INFORMATION>("GETSYS"), "0WG0FC", {{"WG", 0, INT_MAX}, {"FC", 0, 1}}, {}},
      {7, Make<TTAG_MENU_COMMAND>("NMNRSP"), "0CMDRSPREQ0INDREQ", {{"CMDRSPREQ", 0, 1}, {"INDREQ", 0, 1}}, {}},
      {8,
       Make<TTAG_ACTIVITY_STATUS>("ACTSTA"),
       "0ACTIVITY0PROCESSED0TOTAL\"\"RFSCAN",
       {{"ACTIVITY", 0, 1}},
       {"PROCESSED", "TOTAL"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("row " + std::to_string(r.row));
    auto tag = r.make();
    const std::string command = Str(*tag->GetCommand());
    tag->SetSendAll(true);
    TSTRING out;
    ASSERT_TRUE(tag->BuildTaggedMessage(&out, false));
    // With send-all the base parameters CR, RSPREQ, DEVADDR and DEVNAME come first for each class,
    // and an empty string goes out as a pair of quotes.
    EXPECT_EQ(Str(out), command + "2P1CR0RSPREQ\"\"DEVADDR\"\"DEVNAME" + r.all + kGs);
    for (const Range& range : r.ranges) {
      SCOPED_TRACE(range.name);
      // Both neighbours of the range must be refused and both ends taken: TYPE with 3 to 11
      // refuses 2 and 12. Subtracting 1 cannot overflow because no row has INT_MIN as its minimum.
      EXPECT_EQ(tag->SetIntParameter(range.name, range.min - 1), TTAG_OUT_OF_RANGE);
      // WG of TTAG_SYSTEM_INFORMATION goes up to INT_MAX, where adding 1 would be signed overflow
      // and no int lies above the range.
      if (range.max < INT_MAX) {
        EXPECT_EQ(tag->SetIntParameter(range.name, range.max + 1), TTAG_OUT_OF_RANGE);
      }
      EXPECT_EQ(tag->SetIntParameter(range.name, range.min), TTAG_OK);
      EXPECT_EQ(tag->SetIntParameter(range.name, range.max), TTAG_OK);
    }
    for (const char* name : r.unranged) {
      SCOPED_TRACE(name);
      EXPECT_EQ(tag->SetIntParameter(name, INT_MIN), TTAG_OK);
      EXPECT_EQ(tag->SetIntParameter(name, INT_MAX), TTAG_OK);
    }
  }
}

TEST(TagClasses, RefusedValuesKeepTheOldOne) {
  TTAG_FILE file("FILRET", nullptr, nullptr, nullptr);
  int typeIndex = -1;
  ASSERT_TRUE(file.FindParameter("TYPE", &typeIndex, nullptr));
  const std::string frame = Frame("FILRET2P2TYPE" + kGs);
  TSTRING data(frame.data(), static_cast<unsigned>(frame.size()));
  // 2TYPE lies below the minimum of 3. Loading reports a refused parameter by its negated table
  // index, so the index is looked up first instead of being written into the test.
  EXPECT_EQ(file.LoadTaggedImage(&data), -typeIndex);
  EXPECT_EQ(file.m_nType, 9);

  TTAG_ACTIVITY_STATUS status("ACTSTA", nullptr, nullptr, nullptr);
  EXPECT_EQ(status.SetActivityStatus(2, 1, 5, 10, "x"), TTAG_OK);
  // 2 is out of range for ACTIVITY, so the 1 from the first call stays, yet PROCESSED goes from 5
  // to 6: one refused value does not stop the fill from setting others.
  EXPECT_EQ(status.SetActivityStatus(2, 2, 6, 10, "x"), TTAG_OUT_OF_RANGE);
  EXPECT_EQ(status.m_nActivity, 1);
  EXPECT_EQ(status.m_nProcessed, 6);
}

// Unsigned 32-bit values from the device (a checksum, a serial number) keep their bit pattern in the int parameter,
// as the byte string's ParseDecimal keeps it; only values beyond 32 bits are refused.
TEST(TagClasses, UnsignedThirtyTwoBitValuesKeepTheirBitPattern) {
  struct Row {
    std::string parameters;
    bool loaded;
    int imd, crc;
  };
  // 2147483648 is 2^31 and comes out as INT_MIN; 4294967295 has all 32 bits set and comes out as
  // -1, 4294967294 as -2. 4294967296 needs a 33rd bit, so the load fails and CRC keeps its 5.
  const Row rows[] = {
      {"2147483648IMD", true, INT_MIN, 5}, {"4294967295IMD", true, -1, 5},
      {"4294967294CRC", true, 7, -2},      {"3000000000CRC", true, 7, static_cast<int>(3000000000u)},
      {"4294967296CRC", false, 7, 5},  // 33 bits
      {"-4294967295IMD", true, 1, 5},  // the magnitude's two's complement, as ParseDecimal gives it
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.parameters);
    TTAG_DECODE_RESULT result("DECRES", nullptr, nullptr, nullptr);
    TTAG_READER_CODE code("APPCOD", nullptr, nullptr, nullptr);
    // Neither 7 nor 5 is a default (IMD has 0, CRC has -1), so a field that was reset rather than
    // left alone is noticed.
    result.m_nImd = 7;
    code.m_nCrc = 5;
    const bool imd = row.parameters.find("IMD") != std::string::npos;
    TTAG& tag = imd ? static_cast<TTAG&>(result) : code;
    const std::string frame = Frame((imd ? "DECRES2P" : "APPCOD2P") + row.parameters + kGs);
    TSTRING data(frame.data(), static_cast<unsigned>(frame.size()));
    EXPECT_EQ(tag.LoadTaggedImage(&data) == TTAG_OK, row.loaded);
    EXPECT_EQ(result.m_nImd, row.imd);
    EXPECT_EQ(code.m_nCrc, row.crc);
  }
}

TEST(TagClasses, FillOperationsSetTheirParametersAndPayload) {
  TTAG_DECODE_RESULT decode("DECRES", nullptr, nullptr, nullptr);
  // Two UTF-16 units become four payload bytes, low byte first: 0x0041 gives 41 00 and 0x0142
  // gives 42 01. The expected string needs the explicit length 4 because it contains a zero byte.
  const char16_t wide[] = u"A\u0142";
  EXPECT_EQ(decode.SetDecodeResult(wide, 2, 2, "d", "]d2", false, true, false, 9, 0), TTAG_OK);
  EXPECT_EQ(Str(*decode.Data()), std::string("A\0\x42\x01", 4));
  // No argument asks for WCHAR; the fill with char16_t text sets it to 1 itself.
  EXPECT_EQ(decode.m_nWChar, 1);
  TSTRING out;
  ASSERT_TRUE(decode.BuildTaggedMessage(&out, false));
  // 0RSPREQ, 0INDREQ and 0IMD equal their defaults and were left out of the untouched frame, but a
  // value that has been set is sent even when it is the default.
  EXPECT_EQ(Str(out),
            "DECRES2P0RSPREQ\"d\"CID\"]d2\"AID1HOSTACK1WCHAR0INDREQ9SEQNUM0IMD" + kGs + std::string("A\0\x42\x01", 4));

  TTAG_MENU_COMMAND menu("MNUCMD", nullptr, nullptr, nullptr);
  EXPECT_EQ(menu.SetMenuCommand(2, "SCN", true, true, false, "DEFALT.", 7), TTAG_OK);
  ASSERT_TRUE(menu.BuildTaggedMessage(&out, false));
  EXPECT_EQ(Str(out), "MNUCMD2P1RSPREQ\"SCN\"DEVNAME1CMDRSPREQ0INDREQ" + kGs + "DEFALT.");

  TTAG_SYSTEM_INFORMATION info("SYSINF", nullptr, nullptr, nullptr);
  // WG starts at 0, so -1 is refused and the field stays 0, while the protocol number 4 from the
  // same call is kept.
  EXPECT_EQ(info.SetSystemInformation(4, "1", "BASE", false, -1), TTAG_OUT_OF_RANGE);
  EXPECT_EQ(info.m_nProtocol, 4);
  EXPECT_EQ(info.m_nWg, 0);
}

}  // namespace

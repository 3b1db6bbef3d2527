// The parameter table, the wire forms and the parser of TTAG.
#include "devicelink/protocol/ttag.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "devicelink/protocol/ttag_test_port.h"
#include "devicelink/strings/tstring.h"

namespace {

// Runs the tag's parameter table, builders, parser, loader and frame search on plain byte strings,
// with no port: TestTag passes null for the three pointer arguments and lends the base its own
// payload buffer. Expected bytes are put together by hand with Frame and kGs, so a builder is
// checked against an independent form rather than against the parser. Tests share no state, since
// each makes its own tags. Table-driven tests give every case a row number, which the failure
// message prints.
class TestTag : public TTAG {
 public:
  explicit TestTag(bool responseRequired = false) : TTAG(nullptr, nullptr, nullptr, responseRequired) {
    SetCommand("TESTCM");
    // The member is already constructed when this body runs. The base works on this buffer from
    // then on: loading fills it, and the build forms without a payload argument read it.
    SetPayloadBuffer(&payload);
  }
  TSTRING payload;
  std::string raw = "RAW:";
  int loadedHookCalls = 0;

 protected:
  // Supplies the text that stands in front of the payload for protocols 0 and 1; the base adds the
  // payload and any escaping after it.
  bool BuildRawMessage(TSTRING* out) override { return out->Append(raw.data(), static_cast<unsigned>(raw.size())); }
  // Counting the calls shows how many parameters a parse accepted; returning true lets the parse
  // continue normally.
  bool OnParameterLoaded(const char* /*name*/, int* /*result*/) override {
    ++loadedHookCalls;
    return true;
  }
};

std::string Build(TTAG& tag, const std::string& payload, bool withFrame) {
  TSTRING out;
  // EXPECT is used because ASSERT cannot stand in a function that returns a value. The payload
  // goes in with its size, so zero bytes inside it survive.
  EXPECT_TRUE(tag.BuildTaggedMessage(&out, payload.data(), static_cast<unsigned>(payload.size()), withFrame));
  return Str(out);
}

TEST(TTagTable, BaseParametersComeFirstInOrderWithTheirDefaults) {
  TestTag tag(true);
  // Stops the test on a wrong count, because the loop below reads entries 0 to 4.
  ASSERT_EQ(tag.GetParameterCount(), 5);
  const char* names[] = {"P", "CR", "RSPREQ", "DEVADDR", "DEVNAME"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tag.GetParameter(i).name, names[i]) << i;
  EXPECT_EQ(tag.m_nProtocol, 2);
  EXPECT_EQ(tag.m_nResponseRequired, 1);
  // The constructor argument becomes the default of RSPREQ: true gives 1, false gives 0.
  EXPECT_EQ(TestTag(false).m_nResponseRequired, 0);
  // This flag is why P appears in a message even when it still has its default value.
  EXPECT_TRUE(tag.GetParameter(0).alwaysSend);
  EXPECT_EQ(tag.GetParameter(0).min, 2);
  EXPECT_EQ(tag.GetParameter(0).max, 5);
}

TEST(TTagTable, AddingFindsByNameWithoutCaseAndClampsDefaults) {
  TestTag tag;
  int a = 0, b = 0, c = 0;
  // The base entries occupy indexes 0 to 4, so the first added one gets 5.
  EXPECT_EQ(tag.AddIntParameter("ALPHA", &a, 50, 0, 9, false), 5);
  EXPECT_EQ(a, 9);                                           // default clamped into the range
  EXPECT_EQ(tag.AddIntParameter("alpha", &b, 1, false), 5);  // present: nothing changes
  // A repeated name returns the existing index and leaves the new variable alone: b would be 1 if
  // the default had been stored.
  EXPECT_EQ(b, 0);
  EXPECT_EQ(tag.AddIntParameter("BETA", &c, 0, 3, 1, false), -1);  // min above max
  int index = 0, position = 0;
  EXPECT_TRUE(tag.FindParameter("rspReq", &index, &position));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(position, 2);
  EXPECT_FALSE(tag.FindParameter("BETA", &index, &position));
  // A failed search overwrites the index from the earlier hit with -1.
  EXPECT_EQ(index, -1);
  // The table grows past its first ten entries without losing any.
  int values[12] = {};
  for (int i = 0; i < 12; ++i)
    tag.AddIntParameter(std::string("X").append(std::to_string(i)).c_str(), &values[i], i, false);
  // Five base entries, ALPHA and twelve X entries make 18; the repeated alpha and the refused BETA
  // added nothing.
  EXPECT_EQ(tag.GetParameterCount(), 18);
  EXPECT_TRUE(tag.FindParameter("x11", &index, nullptr));
  EXPECT_EQ(values[11], 11);
}

TEST(TTagTable, SettersReportUnknownWrongKindAndRange) {
  TestTag tag;
  // The setters run while the array is being initialized, in row order, so all of them have acted
  // on the one tag before the first comparison. P therefore ends at 4: row 3 was refused and row 4
  // accepted.
  struct Case {
    int row;
    int result;
    int expected;
  } cases[] = {
      {0, tag.SetIntParameter("NOPE", 1), TTAG_UNKNOWN_PARAMETER},
      {1, tag.SetIntParameter("DEVNAME", 1), TTAG_WRONG_KIND},
      {2, tag.SetStringParameter("RSPREQ", "x"), TTAG_WRONG_KIND},
      {3, tag.SetIntParameter("p", 6), TTAG_OUT_OF_RANGE},
      {4, tag.SetIntParameter("P", 4), TTAG_OK},
      {5, tag.SetStringParameter("devname", "SCAN"), TTAG_OK},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << "row " << c.row;
  EXPECT_EQ(tag.m_nProtocol, 4);
  EXPECT_EQ(Str(*tag.m_pDeviceName), "SCAN");
  EXPECT_TRUE(tag.GetParameter(4).modified);
  // A reset has to restore the default and clear the modified flag as well.
  tag.ResetParameters();
  EXPECT_EQ(tag.m_nProtocol, 2);
  EXPECT_EQ(tag.m_pDeviceName->size, 0u);
  EXPECT_FALSE(tag.GetParameter(4).modified);
}

TEST(TTagTable, ValidateNamesTheFirstEntryOutOfRangeAndCopyNeedsTheSameTable) {
  TestTag tag;
  // Assigning the member directly bypasses the range check of the setter, which is how a bad value
  // gets into the table.
  tag.m_nResponseRequired = 7;
  // The result is the negated index of the first bad entry: RSPREQ has index 2, hence -2. Once P
  // is bad too it comes first, and its index 0 gives 0.
  EXPECT_EQ(tag.ValidateParameters(), -2);
  tag.m_nProtocol = 9;
  EXPECT_EQ(tag.ValidateParameters(), 0);

  TestTag source, target, other;
  int extra = 0;
  // One additional entry is enough to make the two tables incompatible.
  other.AddIntParameter("EXTRA", &extra, 0, false);
  source.SetIntParameter("P", 5);
  source.SetStringParameter("DEVADDR", "A1");
  EXPECT_EQ(target.CopyParameters(&source), TTAG_OK);
  EXPECT_EQ(target.m_nProtocol, 5);
  EXPECT_EQ(Str(*target.m_pDeviceAddress), "A1");
  // A copied string counts as modified in the target, although no setter was called there.
  EXPECT_TRUE(target.GetParameter(3).modified);
  EXPECT_EQ(target.CopyParameters(&other), TTAG_INCOMPATIBLE);
}

TEST(TTagBuild, DefaultsWriteOnlyTheHeadAndSendAllWritesEveryParameterOnce) {
  TestTag tag(true);
  // On the wire a value precedes its name, so protocol 2 is written as 2P. Parameters still at
  // their defaults are left out, and the separator stands before the payload.
  EXPECT_EQ(Build(tag, "DATA", false), "TESTCM2P" + kGs + "DATA");
  tag.SetSendAll(true);
  // Sending all must not repeat P, which is written anyway. Empty strings appear as a pair of
  // quotes so that their names still have a value in front.
  EXPECT_EQ(Build(tag, "", false), "TESTCM2P1CR1RSPREQ\"\"DEVADDR\"\"DEVNAME" + kGs);
}

TEST(TTagBuild, FrameCarriesTheLengthAndTheSplitFormHasTheSameBytes) {
  TestTag tag;
  tag.SetIntParameter("RSPREQ", 1);
  // The payload holds a zero, the separator and both frame start bytes. None is escaped, because
  // the frame gives the length; the explicit 4 keeps the leading zero from ending the string.
  const std::string payload("\x00\x1D\x16\xFE", 4);
  const std::string body = "TESTCM2P1RSPREQ" + kGs + payload;
  EXPECT_EQ(Build(tag, payload, true), Frame(body));
  TSTRING header, rest;
  ASSERT_TRUE(tag.BuildSplitMessage(&header, &rest, payload.data(), 4, true));
  // The header is the 7 frame bytes plus the 8 of TESTCM2P, so the split falls right after the
  // protocol. A receiver learns the protocol before it must decide how to read the rest.
  EXPECT_EQ(Str(header), Frame(body).substr(0, 7 + 8));
  EXPECT_EQ(Str(header) + Str(rest), Frame(body));
  ASSERT_TRUE(tag.BuildSplitMessage(&header, &rest, payload.data(), 4, false));
  // Building into the same two strings again replaces what they held.
  EXPECT_EQ(Str(header) + Str(rest), body);
  // The second forms take the tag's own payload buffer.
  tag.payload.Copy(payload.data(), 4);
  TSTRING whole;
  ASSERT_TRUE(tag.BuildTaggedMessage(&whole, true));
  EXPECT_EQ(Str(whole), Frame(body));
}

TEST(TTagBuild, StringValuesAreEscapedAndParseBackToTheSameBytes) {
  TestTag tag;
  const std::string value("a\"b\\c\x1D\xE9", 7);
  ASSERT_EQ(tag.SetStringParameter("DEVNAME", value.data(), 7), TTAG_OK);
  const std::string wire = Build(tag, "", false);
  // Inside quotes, a quote, the separator and the byte E9 become a backslash and two hex digits,
  // and a backslash is doubled. A bare separator would end the parameter part early.
  EXPECT_EQ(wire, "TESTCM2P\"a\\22b\\\\c\\1D\\E9\"DEVNAME" + kGs);
  TestTag reader;
  TSTRING text(wire.data(), static_cast<unsigned>(wire.size()));
  char* payload = nullptr;
  int length = -1;
  EXPECT_EQ(reader.LoadMessage(&text, &payload, &length), TTAG_OK);
  EXPECT_EQ(Str(*reader.m_pDeviceName), value);
  EXPECT_EQ(length, 0);
}

TEST(TTagBuild, RawFormsForProtocolsBelowTwo) {
  TestTag tag;
  // Set directly because the default range of P starts at 2, so the setter would refuse 0 and 1.
  tag.m_nProtocol = 0;
  // Protocol 0 passes the payload unchanged and adds no frame, even though one was asked for.
  EXPECT_EQ(Build(tag, "A\x1B\x04", true), "RAW:A\x1B\x04");
  tag.m_nProtocol = 1;
  const std::string raw = Build(tag, "A\x1B\x04Z", true);
  // Protocol 1 puts 1B before each 1B and 04 of the payload and closes with a bare 04. So 1B 04
  // becomes 1B 1B 1B 04, and the final 04 cannot be mistaken for data.
  EXPECT_EQ(raw, "RAW:A\x1B\x1B\x1B\x04Z\x04");
  TSTRING header, body;
  ASSERT_TRUE(tag.BuildSplitMessage(&header, &body, "A", 1, true));
  // Without a frame there is no head to send separately, so everything lands in the second string.
  EXPECT_EQ(header.size, 0u);
  EXPECT_EQ(Str(body), "RAW:A\x04");
}

struct ParseCase {
  int row;
  std::string text;
  int result;
  int protocol;  // P afterwards
  int response;  // RSPREQ afterwards
};

TEST(TTagParse, ResultsAndValues) {
  // Where a value is rejected, the result is minus the index of its parameter: -2 for RSPREQ, -1
  // for CR, 0 for P. Rows 12 and 13 exceed 2^32 by 1 and 3, which would be valid values if the
  // upper bits were dropped.
  const ParseCase cases[] = {
      {0, "TESTCM3P1RSPREQ", TTAG_OK, 3, 1},
      {1, "testcm 4P", TTAG_OK, 4, 0},            // name found without case, blank before the value
      {2, "5XYZ", TTAG_UNKNOWN_PARAMETER, 2, 0},  // unknown name skipped, table unchanged
      {3, "5XYZ1RSPREQ", TTAG_UNKNOWN_PARAMETER, 2, 1},
      {4, "9RSPREQ", -2, 2, 0},            // out of range: old value kept
      {5, "\"x\"RSPREQ3P", -2, 3, 0},      // wrong kind, and parsing goes on
      {6, "9P", 0, 2, 0},                  // P rejected: minus its index
      {7, "P", TTAG_MISSING_VALUE, 2, 0},  // a name without a value
      {8, "XYZ1RSPREQ", TTAG_UNKNOWN_PARAMETER, 2, 1},
      {9, "3", TTAG_MISSING_NAME, 2, 0},          // a value without a name
      {10, "3P\"abc", TTAG_STRING_FAILED, 3, 0},  // unterminated string
      {11, "-1RSPREQ", -2, 2, 0},
      // Values beyond 32 bits are refused, never wrapped into range (up to 32 bits the bit pattern is kept, and the
      // range decides).
      {12, "4294967297RSPREQ", -2, 2, 0},
      {13, "4294967299P", 0, 2, 0},
      {14, "-2147483649RSPREQ", -2, 2, 0},
      {15, "3P2147483647CR", -1, 3, 0},
      {16, Frame("TESTCM5P"), TTAG_OK, 5, 0},  // framed text
  };
  for (const ParseCase& c : cases) {
    // A new tag per row means P starts at 2 and RSPREQ at 0, so a value left at those numbers
    // shows that nothing was stored.
    TestTag tag;
    TSTRING text(c.text.data(), static_cast<unsigned>(c.text.size()));
    int frameLength = 0;
    EXPECT_EQ(tag.ParseParameters(&text, &frameLength), c.result) << "row " << c.row;
    EXPECT_EQ(tag.m_nProtocol, c.protocol) << "row " << c.row;
    EXPECT_EQ(tag.m_nResponseRequired, c.response) << "row " << c.row;
    // Only row 16 has a frame; its length is the 8 bytes of TESTCM5P. Unframed text must report
    // -1.
    EXPECT_EQ(frameLength, c.row == 16 ? 8 : -1) << "row " << c.row;
  }
}

TEST(TTagParse, EachParseClearsTheModifiedFlagsAndRunsTheLoadedHook) {
  TestTag tag;
  TSTRING first("1RSPREQ\"n\"DEVNAME");
  EXPECT_EQ(tag.ParseParameters(&first, nullptr), TTAG_OK);
  EXPECT_EQ(tag.loadedHookCalls, 2);
  EXPECT_TRUE(tag.GetParameter(2).modified);
  TSTRING second("3P");
  EXPECT_EQ(tag.ParseParameters(&second, nullptr), TTAG_OK);
  // RSPREQ, at index 2, was not in the second text, so its flag from the first parse has to be
  // gone.
  EXPECT_FALSE(tag.GetParameter(2).modified);
  EXPECT_EQ(tag.m_nResponseRequired, 1);  // values persist between messages
}

TEST(TTagLoad, SplitsAtTheFirstSeparatorAfterTheFrameHeader) {
  TestTag tag;
  // L = 29 = 0x1D: the length field itself holds a GS byte.
  std::string body = "TESTCM3P" + kGs + std::string(20, 'x');
  ASSERT_EQ(body.size(), 29u);
  std::string framed = Frame(body);
  // The length sits at offset 2. A search for the separator from the start of the text would cut
  // the message there instead of after TESTCM3P.
  ASSERT_EQ(framed[2], '\x1D');
  TSTRING data(framed.data(), static_cast<unsigned>(framed.size()));
  EXPECT_EQ(tag.LoadTaggedImage(&data), TTAG_OK);
  EXPECT_EQ(tag.m_nProtocol, 3);
  EXPECT_EQ(Str(tag.payload), std::string(20, 'x'));

  TSTRING noSeparator("TESTCM3P");
  EXPECT_EQ(tag.LoadTaggedImage(&noSeparator), TTAG_NO_SEPARATOR);
  TestTag noBuffer;
  noBuffer.SetPayloadBuffer(nullptr);
  EXPECT_EQ(noBuffer.LoadTaggedImage(&data), TTAG_NO_PAYLOAD);

  // Loading a message that sits in the payload buffer itself keeps only the payload.
  tag.payload.Copy(framed.data(), static_cast<unsigned>(framed.size()));
  // Source and destination are the same buffer here, so the load has to cope with overwriting its
  // own input.
  EXPECT_EQ(tag.LoadTaggedImage(&tag.payload), TTAG_OK);
  EXPECT_EQ(Str(tag.payload), std::string(20, 'x'));
}

TEST(TTagLoad, ProtocolOnePayloadIsUnescaped) {
  TestTag tag;
  // Widens P to 0 through 5; with the default minimum of 2, the 1P in the text would be rejected.
  ASSERT_TRUE(tag.SetParameterRange(0, 0, 5));
  const std::string text = "1P" + kGs + "A\x1B\x1B\x1B\x04Z\x04";
  TSTRING data(text.data(), static_cast<unsigned>(text.size()));
  char* payload = nullptr;
  int length = 0;
  EXPECT_EQ(tag.LoadMessage(&data, &payload, &length), TTAG_OK);
  // Each 1B pair loses its first byte, and the bare 04 at the end closes the payload without being
  // part of it.
  EXPECT_EQ(std::string(payload, static_cast<size_t>(length)), "A\x1B\x04Z");
}

TEST(TTagReply, StatusAndParametersOfAMenuReply) {
  // The command is searched for inside the reply, so row 0 may begin with other bytes. In rows 1
  // and 2 the byte before the last marks a refusal, and the 1 for RSPREQ is not taken over. A
  // reply without the command leaves the table as it was.
  struct Case {
    int row;
    std::string reply;
    int result;
    int response;
  } cases[] = {
      {0, "xxTESTCM1RSPREQ\x06.", TTAG_OK, 1},
      {1, "TESTCM1RSPREQ\x15.", TTAG_REPLY_STATUS, 0},
      {2, "TESTCM1RSPREQ\x05!", TTAG_REPLY_STATUS, 0},
      {3, "no command here", TTAG_OK, 0},
      {4, "TESTCM9RSPREQ&", -2, 0},
  };
  for (const auto& c : cases) {
    TestTag tag;
    TSTRING reply(c.reply.data(), static_cast<unsigned>(c.reply.size()));
    int length = 0;
    EXPECT_EQ(tag.ParseReply(&reply, &length), c.result) << "row " << c.row;
    EXPECT_EQ(tag.m_nResponseRequired, c.response) << "row " << c.row;
  }
}

TEST(TTagFrame, HeaderChecksAndFrameSearch) {
  // The body is 9 bytes and the whole frame 16. The rows below damage one part at a time; row 3
  // allows only 8 bytes of body, one too few.
  const std::string whole = Frame("TESTCM2P" + kGs);
  struct Case {
    int row;
    std::string bytes;
    int maxLength;
    int result;
  } cases[] = {
      {0, whole, 0x400000, TTAG_OK},
      {1, std::string("\x15").append(whole, 1), 0x400000, TTAG_FRAME_BAD_SYN},
      {2, whole.substr(0, 1).append("\xFF").append(whole, 2), 0x400000, TTAG_FRAME_BAD_MARKER},
      {3, whole, 8, TTAG_FRAME_BAD_LENGTH},
      {4, std::string("\x16\xFE\x00\x00\x00\x80\r", 7), 0x400000, TTAG_FRAME_BAD_LENGTH},  // negative
      {5, whole.substr(0, 6).append("\n").append(whole, 7), 0x400000, TTAG_FRAME_BAD_CR},
      {6, whole.substr(0, whole.size() - 1), 0x400000, TTAG_FRAME_INCOMPLETE},
      {7, whole + "x", 0x400000, TTAG_FRAME_TOO_LONG},
      {8, whole.substr(0, 4), 0x400000, TTAG_FRAME_INCOMPLETE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ValidateTaggedFrameHeader(c.bytes.data(), static_cast<unsigned>(c.bytes.size()), c.maxLength), c.result)
        << "row " << c.row;

  TestTag tag;
  // The stray start pair must be passed over: read as a header, it would take the next four bytes
  // as a length and find no CR after them.
  std::string stream = "noise\x16\xFE";
  stream.append(Frame("OTHERX2P" + kGs)).append(Frame("testcm2P" + kGs + "abc"));
  TSTRING data(stream.data(), static_cast<unsigned>(stream.size()));
  // The wanted body has 8 + 1 + 3 = 12 bytes, so 0C picks its frame out from the OTHERX one, whose
  // length is 9. The command matches without regard to case.
  EXPECT_EQ(tag.FindFrame(&data), static_cast<int>(stream.find("\x16\xFE\x0C")));
  int length = 0;
  // The length is read only at the very start of the data, and this stream starts with noise.
  EXPECT_FALSE(ReadTaggedFrameLength(&data, &length));
  EXPECT_EQ(length, -1);
  TSTRING frame(whole.data(), static_cast<unsigned>(whole.size()));
  EXPECT_TRUE(ReadTaggedFrameLength(&frame, &length));
  EXPECT_EQ(length, 9);
}

}  // namespace

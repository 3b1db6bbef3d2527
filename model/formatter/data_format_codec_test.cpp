/*
 * Checks the codec in both directions, then the command table and the entry classes that rest on
 * it. Reading is tried with whole, unclosed and damaged blocks, writing with sizes at a limit and
 * just past it. Writing gives a sequence without its closing "|", while reading goes up to that
 * bar, so the round-trip tests add it themselves. Tests that need the vocabulary build their own
 * FormatCommands, so nothing carries over from one test to the next.
 */
#include "model/formatter/data_format_codec.h"

#include <gtest/gtest.h>

#include "model/formatter/format_commands.h"
#include "model/formatter/format_key_entry.h"
#include "model/formatter/pre_suf_entry.h"

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace
// beside QString. Moved into the unnamed namespace below, it would no longer be picked up for
// failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

TEST(PrefixBlock, ReadsCodeIdsAndHexDataAsFarAsTheFormGoes) {
  // The blanks around the value must not shift the pairs: 99 takes 0d and 0a, 62 takes 41, which
  // is "A".
  const auto entries = ParsePrefixBlock(u" 990d0a|6241 ");
  // ASSERT ends the test here on a wrong count, because the lines below index the list.
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0].codeId, "99");
  EXPECT_EQ(entries[0].data, "[ CR][ LF]");
  EXPECT_EQ(entries[1].codeId, "62");
  EXPECT_EQ(entries[1].data, "A");
  // A lone digit is dropped; a pair that is no hex ends the data; a value too short is none; a code ID alone is an
  // entry without data; high bytes show as hex.
  const auto odd = ParsePrefixBlock(u"6241a|63zz41|64|65ff");
  ASSERT_EQ(odd.size(), 4);
  EXPECT_EQ(odd[0].data, "A");
  EXPECT_EQ(odd[1].data, "");
  EXPECT_EQ(odd[2].data, "");
  EXPECT_EQ(odd[3].data, "[0xff]");
  EXPECT_TRUE(ParsePrefixBlock(u"9").isEmpty());
  EXPECT_TRUE(ParsePrefixBlock(u"").isEmpty());
}

TEST(PrefixBlock, TheLastEntryIsReadWholeWithOrWithoutItsBar) {
  // A code ID alone, with and without the closing "|", and a last entry after others.
  for (const char16_t* value : {u"99", u"99|", u" 99 "}) {
    const auto entries = ParsePrefixBlock(value);
    ASSERT_EQ(entries.size(), 1) << QString::fromUtf16(value).toStdString();
    EXPECT_EQ(entries[0].codeId, "99");
    EXPECT_EQ(entries[0].data, "");
  }
  const auto two = ParsePrefixBlock(u"990d|6241");
  ASSERT_EQ(two.size(), 2);
  EXPECT_EQ(two[1].codeId, "62");
  EXPECT_EQ(two[1].data, "A");
}

TEST(FormatBlock, ReadsEntriesAndStopsAtTheEndOfTheAnswer) {
  const FormatCommands commands;
  // The first entry splits into 0, 000, 62, 9999 and F1 with 0d. The second splits into 1, 003,
  // 99, 0012, then F2 with 05 and 41, FB with the count 03 and the bytes 0d 0a 78, and EF with
  // 0025.
  const auto entries = ParseFormatBlock(u"0000629999F10d|1003990012F20541FB030d0a78EF0025|", commands);
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0].slot, 0);
  EXPECT_EQ(entries[0].terminalNumber, "000");
  EXPECT_EQ(entries[0].codeId, "62");
  EXPECT_EQ(entries[0].codeLength, "9999");
  EXPECT_EQ(entries[0].data, "{F1}[ CR]");
  EXPECT_EQ(entries[1].slot, 1);
  EXPECT_EQ(entries[1].terminalNumber, "003");
  EXPECT_EQ(entries[1].codeLength, "0012");
  // The count 03 after FB is gone from the display form, since the text itself shows how long it
  // is.
  EXPECT_EQ(entries[1].data, "{F2}05A{FB}[ CR][ LF]x{EF}0025");

  // Damaged values: every loop ends at the end of the text, whatever it holds.
  for (const char16_t* value : {u"0000629999FB99", u"0000629999F", u"0000629999E4", u"0000629999F1zz|",
                                u"0000629999||||", u"0000629999FB02|", u"12345678901", u"|||||||||||||"}) {
    const auto damaged = ParseFormatBlock(value, commands);
    // What a damaged entry holds is left open; the test pins that reading ends and that surplus
    // bars do not become entries of their own.
    EXPECT_LE(damaged.size(), 1) << QString::fromUtf16(value).toStdString();
  }
  // A header takes 1 + 3 + 2 + 4 = 10 characters and this value has nine.
  EXPECT_TRUE(ParseFormatBlock(u"000062999", commands).isEmpty()) << "too short to be an entry";
  // A header without commands and without its closing "|" is still an entry.
  for (const char16_t* value : {u"0000999999", u"0000999999|"}) {
    const auto whole = ParseFormatBlock(value, commands);
    ASSERT_EQ(whole.size(), 1) << QString::fromUtf16(value).toStdString();
    EXPECT_EQ(whole[0].codeId, "99");
    EXPECT_EQ(whole[0].codeLength, "9999");
    EXPECT_EQ(whole[0].data, "");
  }
}

TEST(FormatCommandsCodec, DisplaySequenceInDeviceForm) {
  const FormatCommands commands;
  // FB gains the count 03 for CR, LF and x, and the delay 25 is padded to the four digits 0025.
  EXPECT_EQ(ParseFormatCommands(QStringLiteral("{F1}[ CR]{F2}05A{FB}[ CR][ LF]x{EF}25"), commands),
            QStringLiteral("F10dF20541FB030d0a78EF0025"));
  // F4 has its character before its number, so "*" becomes 2a and 07 stays as digits. E4 gets the
  // count 02 before 61 62, and the two characters of F3 become 09 and 3a.
  EXPECT_EQ(ParseFormatCommands(QStringLiteral("{F4}*07{F5}12{F7}{E4}ab{F3}[ HT]:"), commands),
            QStringLiteral("F42a07F512F7E4026162F3093a"));
  // An empty sequence gives an empty string and not nullopt, so "nothing to send" stays distinct
  // from "refused".
  EXPECT_EQ(ParseFormatCommands(QString(), commands), QString());
  // A parameter that is no byte cannot be sent.
  EXPECT_FALSE(ParseFormatCommands(QStringLiteral("{F1}\u20ac"), commands));
}

TEST(FormatCommandsCodec, ParametersTooLongToSendAreRefusedNotCut) {
  const FormatCommands commands;
  const auto bytes = [](int n) { return QString(n, u'x'); };
  // toHex writes lower case, which is the case the codec must use for data bytes, while command
  // codes stay in upper case.
  const auto hex = [](int n, char byte) { return QString::fromLatin1(QByteArray(n, byte).toHex()); };
  // A control-character name counts as the one byte it stands for.
  const QString crs500 = QStringLiteral("[ CR]").repeated(500);
  // A nullopt in the device column expects the whole sequence to be refused. The rows come in
  // pairs around a limit: 500 and 501 bytes for a plain parameter, 99 and 100 for counted text.
  const struct {
    QString display;
    std::optional<QString> device;
    bool readsBack;  // the device form holds the whole parameter, so it reads back as typed
  } cases[] = {
      // The converter takes up to 500 bytes of a parameter.
      {QStringLiteral("{F1}") + bytes(500), QStringLiteral("F1") + hex(500, 'x'), false},
      {QStringLiteral("{F1}") + bytes(501), std::nullopt, false},
      {QStringLiteral("{F1}") + crs500, QStringLiteral("F1") + hex(500, '\r'), false},
      {QStringLiteral("{F1}") + crs500 + u'x', std::nullopt, false},
      // A numeric box beside the character box does not count towards it.
      {QStringLiteral("{F2}99") + bytes(500), QStringLiteral("F299") + hex(500, 'x'), false},
      {QStringLiteral("{F2}99") + bytes(501), std::nullopt, false},
      {QStringLiteral("{F4}") + bytes(501) + QStringLiteral("07"), std::nullopt, false},
      // Inserted and replaced text carry their length in two decimal digits: at most 99 bytes.
      {QStringLiteral("{FB}") + bytes(99), QStringLiteral("FB99") + hex(99, 'x'), true},
      {QStringLiteral("{E4}") + bytes(99), QStringLiteral("E499") + hex(99, 'x'), true},
      {QStringLiteral("{FB}") + bytes(100), std::nullopt, false},
      {QStringLiteral("{E4}") + bytes(100), std::nullopt, false},
      {QStringLiteral("{E4}") + bytes(501), std::nullopt, false},
      // One parameter over its limit refuses the whole sequence.
      {QStringLiteral("{F1}[ CR]{FB}") + bytes(100) + QStringLiteral("{F7}"), std::nullopt, false},
      {QStringLiteral("{F7}{F1}") + bytes(501) + QStringLiteral("{F1}[ CR]"), std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Just the first 24 characters are shown, as a display of 500 characters or more would bury
    // the failure message.
    SCOPED_TRACE(c.display.left(24).toStdString() + "... (" + std::to_string(c.display.size()) + " characters)");
    const auto device = ParseFormatCommands(c.display, commands);
    EXPECT_EQ(device, c.device);
    // A refused sequence has no value to dereference below, and rows not marked readsBack are done
    // once their device form is compared.
    if (!device || !c.readsBack) continue;
    // The view below points into this string without owning it, so the text needs a name and must
    // outlive the view.
    QString text = *device + u'|';
    QStringView view(text);
    EXPECT_EQ(ConvertFormatData(view, commands), c.display);
  }

  // The limit counts bytes, not typed characters: "[ CR]" is five characters long, so these 2500
  // characters just fit into 500 bytes.
  EXPECT_EQ(ConvertStringToHex(crs500, 500), hex(500, '\r'));
  EXPECT_EQ(ConvertStringToHex(crs500 + u'x', 500), std::nullopt);
  EXPECT_EQ(ConvertStringToHex(bytes(3), 2), std::nullopt);
}

TEST(FormatCommandsCodec, EveryCommandReadsBackAsItWasWritten) {
  const FormatCommands commands;
  // One sample for each of the 22 commands, so a new command needs a row here to be covered. EF is
  // given all four digits because a shorter number would be padded and come back different from
  // what was typed.
  const QString sequences[] = {
      QStringLiteral("{F1}[ CR]"),      QStringLiteral("{F2}99[ LF]"), QStringLiteral("{F3}-[ HT]"),
      QStringLiteral("{F4}[ CR]03"),    QStringLiteral("{F5}04"),      QStringLiteral("{F6}10"),
      QStringLiteral("{F7}"),           QStringLiteral("{F8}/"),       QStringLiteral("{F9}Z"),
      QStringLiteral("{FB}ab[ CR]cd"),  QStringLiteral("{FC}"),        QStringLiteral("{FE}0"),
      QStringLiteral("{E4}aAbB[0x80]"), QStringLiteral("{E5}"),        QStringLiteral("{E6}#"),
      QStringLiteral("{E7}#"),          QStringLiteral("{E9}02"),      QStringLiteral("{EA}"),
      QStringLiteral("{EB}"),           QStringLiteral("{EC}"),        QStringLiteral("{ED}"),
      QStringLiteral("{EF}4999"),
  };
  for (const QString& display : sequences) {
    const auto device = ParseFormatCommands(display, commands);
    ASSERT_TRUE(device) << display.toStdString();
    QString text = *device + u'|';
    QStringView view(text);
    EXPECT_EQ(ConvertFormatData(view, commands), display) << display.toStdString() << " as " << device->toStdString();
    // The closing bar must be consumed as well, or the next entry of a block would begin on it.
    EXPECT_TRUE(view.isEmpty());
  }
}

TEST(FormatCommandsVocabulary, LooksUpCodesWithOrWithoutBraces) {
  const FormatCommands commands;
  EXPECT_EQ(commands.GetNumCommands(), 22);
  QStringList titles;
  commands.GetAllTitleStrings(titles);
  ASSERT_EQ(titles.size(), 22);
  EXPECT_EQ(titles.first(), "F1 - Send all characters followed by an additional character");
  // The titles keep the order of the table, so EF comes last, and its code is found in lower case
  // and with braces.
  EXPECT_EQ(commands.GetTitleString(QStringLiteral("{ef}")), titles.last());
  EXPECT_EQ(commands.GetLengthData1(QStringLiteral("{FB}")), 15);
  EXPECT_EQ(commands.GetLengthData1(QStringLiteral("E4")), 30);
  EXPECT_TRUE(commands.GetNumeric2(QStringLiteral("F4")));
  EXPECT_FALSE(commands.GetNumeric1(QStringLiteral("F4")));
  // This description is stored as text in the table and not fetched by a message key.
  EXPECT_EQ(commands.GetDescriptionString(QStringLiteral("E5")), "Terminate character replacement.");
  EXPECT_EQ(commands.GetBox1String(QStringLiteral("F7")), "");
  // An unknown code gives zero or an empty text instead of failing.
  EXPECT_EQ(commands.GetLengthData1(QStringLiteral("ZZ")), 0);
  EXPECT_EQ(commands.GetTitleString(QStringLiteral("ZZ")), "");
  // Braces are removed wherever they stand, a lone one included.
  EXPECT_EQ(FormatCommands::RemoveCurlyBrace(QStringLiteral("{F1}x{")), "F1x");
}

TEST(FormatterEntries, DataToWriteAndSlots) {
  PreSufEntry prefix;
  prefix.SetData(QStringLiteral("A[ CR][0x80]"), QStringLiteral("["), QStringLiteral("]"));
  QByteArray bytes;
  // The name "[ CR]" and the escape "[0x80]" each count as one byte, so with the "A" there are
  // three.
  EXPECT_EQ(prefix.GetDataToWrite(bytes), 3);
  EXPECT_EQ(bytes, QByteArray("A\r\x80"));
  prefix.SetData(QString(201, u'x'), QStringLiteral("["), QStringLiteral("]"));
  EXPECT_EQ(prefix.GetDataToWrite(bytes), -1) << "longer than the device keeps";
  prefix.Clear();
  EXPECT_EQ(prefix, PreSufEntry());

  FormatKeyEntry format;
  EXPECT_EQ(format.GetSymbology(), "All Symbologies");
  format.SetPrimary(2);
  EXPECT_EQ(format.GetPrimary(), 2);
  EXPECT_EQ(format.GetPrimaryText(), "A2");
  // A slot outside 0 to 3 changes the number alone, so the text of slot 2 is expected to remain.
  format.SetPrimary(7);
  EXPECT_EQ(format.GetPrimary(), 7);
  EXPECT_EQ(format.GetPrimaryText(), "A2");
}

}  // namespace

// The line-break rules of the scan-data window and the display form of received text, without the window.
#pragma once

#include <QString>
#include <QStringView>

// Received text comes in blocks (up to about 200 bytes, or whatever arrived before a pause). The window shows it
// with a line break after every line end and after every reply's status marker and terminator. The appender adds
// those breaks block by block and turns the result into the form a text box shows (one '\n' per line break).
//
// It remembers how the previous block ended, so that a line end split over two blocks gives one break, not none
// or two.
class ScanTextAppender {
 public:
  // The expanded form of CR LF and of the ACK status byte, as the device link writes them when control characters
  // are expanded.
  static constexpr QStringView kExpandedCrLf = u"[ CR][ LF]";
  static constexpr QStringView kExpandedAck = u"[ACK]";

  // One block with CR LF inserted after every "[ CR][ LF]", and after each status marker (the ACK byte, or "[ACK]"
  // when expanded) plus the one character that follows it; a marker that ends the block gets CR LF appended.
  [[nodiscard]] static QString InsertLineBreaks(QStringView block, bool expanded);

  // The block as the text box shows it: line breaks inserted, and CR LF, a lone CR and a lone LF each one '\n'.
  QString Feed(QStringView block, bool expanded);

  // Forget the previous block (the box was cleared or loaded).
  void Reset();

 private:
  bool m_bEndedInCr = false;          // the last block's display ended with a CR that became a line break
  bool m_bEndedInExpandedCr = false;  // the last block ended with "[ CR]" (no break was added for it)
};

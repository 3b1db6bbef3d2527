// The channels' end rule over hand-made replies: each status byte sorted, the command form, and the terminators
// each channel does not accept.
#include "devicelink/session/reply_sorter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReplySorter, SortsEachChannelsEndings) {
  using C = DeviceReplyChannel;
  using E = DeviceReplyEnd;
  struct Row {
    int index;
    C channel;
    std::string reply;
    bool commandForm;
    E end;
  };
  const Row rows[] = {
      {0, C::Menu, "C39ENA0\x06.", false, E::Ack},
      {1, C::Menu, "XYZXYZ1\x05.", false, E::Enq},
      {2, C::Menu, "232RXT9\x15!", false, E::Nak},
      {3, C::Menu, "A\x06;B\x05@", false, E::Enq},   // the last entry's status ends a batch
      {4, C::Menu, "C39ENA0\x06;", false, E::Open},  // ";" joins entries of a batch
      {5, C::Menu, "TRGMOD0!", true, E::CommandForm},
      {6, C::Menu, "TRGMOD0!", false, E::Open},
      {7, C::Menu, "\x06.", false, E::Ack},
      {8, C::Menu, ".", true, E::Open},  // too short to be a reply
      {9, C::Third, "X\x06&", false, E::Open},
      {10, C::Third, "X\x15.", false, E::Nak},
      {11, C::Sliding, "X\x06@", false, E::Open},  // "@" does not end the whole-table loop
      {12, C::Sliding, "X0!", true, E::CommandForm},
      {13, C::Sliding, "X\x06&", false, E::Ack},
      {14, C::NonMenu, "DEVICETYPE\r", false, E::LineEnd},
      {15, C::NonMenu, "A\x06.", false, E::Open},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SortDeviceReply(row.channel, row.reply.data(), row.reply.size(), row.commandForm), row.end)
        << "row " << row.index;
  }
  EXPECT_EQ(SortDeviceReply(C::Menu, nullptr, 0, true), E::Open);
}

TEST(ReplySorter, TakesTheCommandGivenBackWithoutStatusAsAWholeReply) {
  using C = DeviceReplyChannel;
  struct Row {
    int index;
    C channel;
    std::string reply;
    std::string command;
    bool echo;
  };
  const Row rows[] = {
      {0, C::Menu, "CURTBL2.", "CURTBL2.", true},
      {1, C::Menu,
       "\x06"
       "CURTBL2.",
       "CURTBL2.", true},                              // a stray byte before it
      {2, C::Menu, ":A1:MNUBEP0!", "MNUBEP0!", true},  // given back with the address it was sent to
      {3, C::Menu, "CURTBL2", "CURTBL2.", false},      // its terminator not in yet
      {4, C::Menu, "CURTBL1.", "CURTBL2.", false},     // an answer, not the command
      {5, C::Menu, "C39ENA?", "C39ENA?", false},       // no terminator to end it
      {6, C::Third, "IQEPRO1@", "IQEPRO1@", false},    // "@" ends nothing on the third channel
      {7, C::Sliding, "?.", "?.", true},
      {8, C::Sliding, "232BDR?.", "?.", false},  // a short command must make up the whole reply
      {9, C::NonMenu, "RESET\r", "RESET\r", false},
      {10, C::Menu, ".", ".", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(
        IsDeviceReplyEcho(row.channel, row.reply.data(), row.reply.size(), row.command.data(), row.command.size()),
        row.echo)
        << "row " << row.index;
  }
  EXPECT_FALSE(IsDeviceReplyEcho(C::Menu, nullptr, 0, "A.", 2));
}

}  // namespace

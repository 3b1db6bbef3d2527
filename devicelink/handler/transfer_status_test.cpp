/*
 * Checks the status sink, the transfer scope and the default message consumers through small
 * recording subclasses. Each recorder overrides virtual slots and appends what it sees to a
 * vector, which the test then compares with the expected sequence. This pins down the order of
 * calls as well as their arguments, for example that a scope sets its type before the start and
 * restores the old one after the end.
 */
#include "devicelink/handler/transfer_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devicelink/handler/post_transfer_processors.h"
#include "devicelink/strings/tstring.h"
#include "devicelink/strings/twstring.h"

namespace {

// Records which full-form slots the short forms reach, and with what.
class RecordingStatus : public TTRANSFER_STATUS {
 public:
  using TTRANSFER_STATUS::ReportProgress;
  using TTRANSFER_STATUS::SetPosition;
  using TTRANSFER_STATUS::StartTransfer;

  void StartTransfer(TWSTRING* name) override {
    calls.push_back("StartTransfer");
    startNameSize = name ? static_cast<int>(name->size) : -1;
  }
  bool ReportProgress(int delta, int total, bool checkOnly) override {
    calls.push_back("ReportProgress " + std::to_string(delta) + " " + std::to_string(total) + " " +
                    (checkOnly ? "check" : "full"));
    return true;
  }
  void SetPosition(int position, int total) override {
    calls.push_back("SetPosition " + std::to_string(position) + " " + std::to_string(total));
  }
  // Reads the count inside the callback, which proves that it was already updated when the
  // announcement came.
  void NestingChanged() override { nestingSeen.push_back(GetNesting()); }

  std::vector<std::string> calls;
  std::vector<int> nestingSeen;
  // Stays -2 if StartTransfer(name) never ran; -1 stands for a null name and 0 or more for the
  // size of a real one.
  int startNameSize = -2;
};

TEST(TransferStatus, ShortFormsReachTheFullSlots) {
  RecordingStatus status;
  // Calling through the base type shows that the forwarding is virtual: the base short forms must
  // land in the overrides of the derived class.
  TTRANSFER_STATUS& base = status;
  base.StartTransfer();
  base.ReportProgress(5, 100);
  base.SetPosition(42);
  EXPECT_EQ(status.calls,
            (std::vector<std::string>{"StartTransfer", "ReportProgress 5 100 full", "SetPosition 42 -1"}));
  EXPECT_EQ(status.startNameSize, 0);  // an empty name, not a null one
}

TEST(TransferStatus, NestingNeverGoesBelowZeroAndEveryChangeIsAnnounced) {
  RecordingStatus status;
  status.LeaveOperation();  // at 0: stays 0, still announced
  status.EnterOperation();
  status.EnterOperation();
  status.LeaveOperation();
  status.LeaveOperation();
  status.LeaveOperation();
  // One entry for each of the six calls: the first leave stays at 0, two enters give 1 and 2, two
  // leaves give 1 and 0, and the surplus leave repeats 0.
  EXPECT_EQ(status.nestingSeen, (std::vector<int>{0, 1, 2, 1, 0, 0}));
  EXPECT_EQ(status.GetNesting(), 0);
  EXPECT_FALSE(status.IsInOperation());
}

TEST(TransferStatus, DefaultsGoOnAndKeepTheTransferType) {
  TTRANSFER_STATUS status;
  EXPECT_TRUE(status.ReportProgress(1, 2, true));
  EXPECT_EQ(status.GetTransferType(), 0);
  EXPECT_EQ(status.SetTransferType(37), 0);
  // The setter returns the type it replaced, here the 37 stored one line earlier, which is what
  // lets a caller restore it.
  EXPECT_EQ(status.SetTransferType(5), 37);
  EXPECT_EQ(status.GetTransferType(), 5);
  ASSERT_NE(status.GetScratchText(), nullptr);
  // The constructor passes 20 to the scratch string, so this checks that longer text is still
  // accepted.
  EXPECT_TRUE(status.GetScratchText()->Append("scratch text longer than twenty bytes"));
}

// Records the bracket a transfer scope puts around its work.
class BracketStatus : public TTRANSFER_STATUS {
 public:
  using TTRANSFER_STATUS::StartTransfer;
  // The type is noted at the moment of the call, so a scope that set it too late or restored it
  // too early would show the wrong number.
  void StartTransfer(TWSTRING* /*name*/) override { events.push_back("start " + std::to_string(GetTransferType())); }
  void EndTransfer() override { events.push_back("end " + std::to_string(GetTransferType())); }
  std::vector<std::string> events;
};

// A transfer type brackets the scope with start and end under that type and puts the caller's type back; type 0 is no
// transfer, and a missing status is no sink: neither brackets anything.
TEST(TransferScope, BracketsOnlyRealTransfersAndRestoresTheType) {
  struct Row {
    bool withStatus;
    int type;
    std::vector<std::string> events;
  };
  const Row rows[] = {
      {true, 5, {"start 5", "end 5"}},
      {true, 16, {"start 16", "end 16"}},
      {true, 0, {}},
      {true, -1, {}},
      {false, 5, {}},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i);
    BracketStatus status;
    // Plays the type of an outer caller; it differs from every type in the rows, so a missing
    // restore cannot go unnoticed.
    status.SetTransferType(3);
    {
      const TransferScope scope(rows[i].withStatus ? &status : nullptr, rows[i].type);
      // Rows that bracket nothing leave the type at 3, so the inner check applies just where a
      // start was recorded.
      if (!status.events.empty()) {
        EXPECT_EQ(status.GetTransferType(), rows[i].type);
      }
    }
    EXPECT_EQ(status.events, rows[i].events);
    EXPECT_EQ(status.GetTransferType(), 3);
  }
}

// A consumer left at its defaults must not disturb what the tag processor set.
TEST(PostTransferProcessors, DefaultsLeaveResultAndMessageUntouched) {
  TTAG_IMAGE_POST_TRANSFER_PROCESSOR image;
  TTAG_SCRIPT_POST_TRANSFER_PROCESSOR script;
  TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR hostCommand;
  TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR hostData;
  TTAG_FILE_POST_TRANSFER_PROCESSOR file;
  TTAG_CODE_POST_TRANSFER_PROCESSOR code;
  int result = 21;
  char message[] = "as set";
  // A null tag suffices because the defaults never look at their arguments.
  TTAG* tag = nullptr;
  image.ProcessImage(&result, message, tag);
  image.ProcessTextMessage(&result, message, nullptr);
  image.ProcessDecodeResult(&result, message, tag);
  image.ProcessActivityStatus(&result, message, tag);
  script.ProcessRetrieveScriptMessage(&result, message, tag);
  hostCommand.ProcessScriptHostCommand(&result, message, tag);
  hostData.ProcessScriptHostData(&result, message, tag);
  file.ProcessRetrieveFile(&result, message, tag);
  code.ProcessStoreFlashImage(&result, message, tag);
  EXPECT_EQ(result, 21);
  EXPECT_STREQ(message, "as set");
}

}  // namespace

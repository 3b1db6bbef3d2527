#include "devicelink/handler/device_handler.h"

#include <gtest/gtest.h>

TEST(DeviceHandler, OpensWithoutPort) {
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  EXPECT_EQ(handler->OpenReaderSession(nullptr, 0), 1);
  EXPECT_EQ(handler->CloseReaderSession(), 1);
  CDeviceHandler::CloseInstance();
}

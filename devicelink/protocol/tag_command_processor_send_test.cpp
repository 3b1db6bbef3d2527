// Send direction of the tag command processor: each sender's frames as the device sees them on the line.
#include <gtest/gtest.h>

#include "devicelink/protocol/tag_command_processor.h"

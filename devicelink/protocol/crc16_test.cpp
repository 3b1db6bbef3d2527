/*
 * Checks Crc16 against a fixed check value, against Python over random blocks, and against itself
 * when the input is split. The Python comparison passes each block through a temporary file and
 * needs /usr/bin/python3.
 */
#include "devicelink/protocol/crc16.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// The independent reference: Python's binascii.crc_hqx with initial value 0 is CRC-16/XMODEM.
unsigned PythonCrc(const std::vector<unsigned char>& data) {
  char path[] = "/tmp/crc16_testXXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  {
    // The inner scope closes the stream, so the bytes are flushed before Python opens the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  const std::string command =
      std::string(
          "/usr/bin/python3 -c \"import binascii,sys; print(binascii.crc_hqx(open(sys.argv[1],'rb').read(), 0))\" ") +
      path;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  // One above the 16-bit range, so a failed start or parse cannot match a real CRC.
  unsigned value = 0x10000;
  if (pipe) {
    EXPECT_EQ(fscanf(pipe, "%u", &value), 1);
    pclose(pipe);
  }
  close(fd);
  unlink(path);
  return value;
}

TEST(Crc16, CheckValueOfTheNineDigits) {
  EXPECT_EQ(Crc16("123456789", 9), 0x31C3);
}

TEST(Crc16, MatchesPythonOnBlocksOfEverySizeUsed) {
  std::mt19937 random(7);
  for (std::size_t size : {0u, 1u, 128u, 130u, 1024u, 4099u}) {
    std::vector<unsigned char> data(size);
    for (auto& b : data) b = static_cast<unsigned char>(random());
    EXPECT_EQ(Crc16(data.data(), data.size()), PythonCrc(data)) << "size " << size;
  }
}

TEST(Crc16, RunsOnAcrossPieces) {
  const char text[] = "block transfer with a running CRC";
  // Leaves out the terminating null that sizeof counts.
  const std::size_t n = sizeof text - 1;
  EXPECT_EQ(Crc16(text + 10, n - 10, Crc16(text, 10)), Crc16(text, n));
}

}  // namespace

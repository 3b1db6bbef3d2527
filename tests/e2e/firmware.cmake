# The simulated device's firmware receiver takes the download with the independent block-transfer peer's receiver
# and expands mode 6 with zlib.
target_link_libraries(imvara_devsim PUBLIC imvara_tmodem_peer ZLIB::ZLIB)

# Application and boot-code downloads end to end against the simulated newer imager.
imvara_add_test(imvara_firmware_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/firmware_e2e_test.cpp
  LIBS imvara_session imvara_devsim imvara_tag_frame_peer imvara_winutil
  TIMEOUT 240)

# Application and boot-code downloads end to end against the simulated newer imager.
imvara_add_test(imvara_firmware_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/firmware_e2e_test.cpp
  LIBS imvara_session imvara_devsim imvara_tag_frame_peer imvara_winutil
  TIMEOUT 240)

# Imaging end to end: the command engine's snapshots, preview, cancel and configuration items against the simulated
# imagers, the images decoded as the application decodes them.
imvara_add_test(imvara_imaging_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/imaging_e2e_test.cpp
  LIBS imvara_session imvara_devsim imvara_winutil imvara_timage
  TIMEOUT 180)

# Tagged frames end to end: the engine against an independent frame peer inside the simulated device.
add_library(imvara_tag_frame_peer STATIC ${CMAKE_CURRENT_LIST_DIR}/tag_frame_peer.cpp)
target_include_directories(imvara_tag_frame_peer PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(imvara_tag_frame_peer PUBLIC imvara_devsim)
imvara_apply_options(imvara_tag_frame_peer)

imvara_add_test(imvara_tag_frame_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tag_frame_e2e_test.cpp
  LIBS imvara_tags imvara_tag_frame_peer imvara_tmodem_peer imvara_devsim imvara_serial imvara_winutil
  TIMEOUT 240)

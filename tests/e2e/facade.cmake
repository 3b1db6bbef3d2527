# The device-handler facade end to end against simulated devices, and the cost of its request hand-over.
if(TARGET imvara_device_handler)
  add_library(imvara_facade_e2e_support STATIC ${CMAKE_CURRENT_LIST_DIR}/facade_e2e_support.cpp)
  target_include_directories(imvara_facade_e2e_support PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(imvara_facade_e2e_support PUBLIC imvara_devsim imvara_callbacks)
  imvara_apply_options(imvara_facade_e2e_support)

  imvara_add_test(imvara_facade_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/facade_e2e_test.cpp
    LIBS imvara_device_handler imvara_facade_e2e_support imvara_tag_frame_peer imvara_devsim imvara_winutil
    LABELS facade
    TIMEOUT 240)

  imvara_add_bench(device_handler SOURCES ${PROJECT_SOURCE_DIR}/bench/device_handler_bench.cpp
    LIBS imvara_device_handler imvara_session imvara_winutil)
endif()

# --- imvara_device_handler: the device-handler facade (CDeviceHandler) and its worker thread ---------------------
imvara_add_library(imvara_device_handler
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_handler.cpp ${CMAKE_CURRENT_LIST_DIR}/device_handler_requests.cpp
          ${CMAKE_CURRENT_LIST_DIR}/device_handler_worker.cpp ${CMAKE_CURRENT_LIST_DIR}/device_handler_status.cpp
          ${CMAKE_CURRENT_LIST_DIR}/device_handler_images.cpp
  PUBLIC_LIBS imvara_session imvara_callbacks imvara_strings
  LIBS imvara_image_block imvara_rxparser imvara_tag_processor imvara_tags imvara_timage imvara_serial imvara_winutil)

# Guards, hand-over, callbacks and progress, against the simulated device on a pseudo-terminal.
imvara_add_test(imvara_device_handler_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_handler_test.cpp
  LIBS imvara_device_handler imvara_session imvara_devsim imvara_winutil imvara_strings
  TIMEOUT 120)

# --- imvara_tag_processor: the tag command processor (dispatch of received tagged messages, the access-code
# handshakes and the senders) and the device's access codes -------------------------------------------------------
imvara_add_library(imvara_tag_processor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tag_command_processor.cpp ${CMAKE_CURRENT_LIST_DIR}/tag_command_processor_send.cpp
          ${CMAKE_CURRENT_LIST_DIR}/access_codes.cpp
  PUBLIC_LIBS imvara_tags imvara_timage imvara_protocol imvara_callbacks imvara_serial imvara_strings)

imvara_add_test(imvara_tag_processor_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tag_command_processor_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tag_command_processor_send_test.cpp
  LIBS imvara_tag_processor imvara_protocol_loopback imvara_winutil
  TIMEOUT 120)

imvara_add_fuzz(tag_dispatch SOURCE ${PROJECT_SOURCE_DIR}/fuzz/tag_dispatch_fuzz.cpp LIBS imvara_tag_processor)

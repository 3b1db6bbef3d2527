# --- imvara_tags: the tagged message (TTAG), its frame and parameter table, and the tag classes ----------------
imvara_add_library(imvara_tags
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ttag.cpp ${CMAKE_CURRENT_LIST_DIR}/ttag_parse.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ttag_transfer.cpp ${CMAKE_CURRENT_LIST_DIR}/ttag_block_transfer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tag_classes.cpp
  PUBLIC_LIBS imvara_strings imvara_serial imvara_callbacks
  LIBS imvara_protocol)

imvara_add_test(imvara_tags_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ttag_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ttag_transfer_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tag_classes_test.cpp
  LIBS imvara_tags imvara_protocol imvara_protocol_loopback imvara_winutil
  TIMEOUT 120)

imvara_add_fuzz(tag_frame SOURCE ${PROJECT_SOURCE_DIR}/fuzz/tag_frame_fuzz.cpp LIBS imvara_tags imvara_protocol_loopback)
imvara_add_fuzz(tag_parameters SOURCE ${PROJECT_SOURCE_DIR}/fuzz/tag_parameters_fuzz.cpp LIBS imvara_tags)
imvara_add_bench(ttag SOURCES ${PROJECT_SOURCE_DIR}/bench/ttag_bench.cpp LIBS imvara_tags imvara_protocol_loopback)

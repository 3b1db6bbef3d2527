# --- imvara_rxparser: the received-data parser (text blocks, raw and JPEG images, tagged-message starts) ---------
imvara_add_library(imvara_rxparser
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/received_data_parser.cpp ${CMAKE_CURRENT_LIST_DIR}/received_image_readers.cpp
          ${CMAKE_CURRENT_LIST_DIR}/received_data_parser_deliveries.cpp
          ${CMAKE_CURRENT_LIST_DIR}/received_data_parser_forwarder.cpp
  PUBLIC_LIBS imvara_strings imvara_serial imvara_callbacks
  LIBS imvara_tag_processor imvara_tags imvara_timage imvara_image_kim imvara_compression imvara_winutil
       imvara_image_block)

imvara_add_test(imvara_rxparser_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/received_data_parser_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/received_data_parser_deliveries_test.cpp
  LIBS imvara_rxparser imvara_tag_processor imvara_timage imvara_compression imvara_tags imvara_winutil
  TIMEOUT 120)

imvara_add_fuzz(received_data_parser SOURCE ${PROJECT_SOURCE_DIR}/fuzz/received_data_parser_fuzz.cpp
  LIBS imvara_rxparser imvara_tag_processor imvara_timage imvara_compression)

imvara_add_bench(received_data_parser SOURCES ${PROJECT_SOURCE_DIR}/bench/received_data_parser_bench.cpp
  LIBS imvara_rxparser imvara_tag_processor imvara_timage imvara_compression)

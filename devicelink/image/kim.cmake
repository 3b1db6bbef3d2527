# KIM grey and binary codes, the KIM file and the image-transfer stream.
imvara_add_library(imvara_image_kim
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/kim_codec.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/image_transfer_stream.cpp
  PUBLIC_LIBS imvara_strings
)

imvara_add_test(imvara_image_kim_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/kim_codec_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/image_transfer_stream_test.cpp
  LIBS imvara_image_kim
)

imvara_add_fuzz(kim_decoder SOURCE ${PROJECT_SOURCE_DIR}/fuzz/kim_decoder_fuzz.cpp LIBS imvara_image_kim)
imvara_add_fuzz(transfer_header SOURCE ${PROJECT_SOURCE_DIR}/fuzz/transfer_header_fuzz.cpp LIBS imvara_image_kim)

imvara_add_bench(kim SOURCES ${PROJECT_SOURCE_DIR}/bench/kim_bench.cpp LIBS imvara_image_kim)

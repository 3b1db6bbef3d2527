# The image tag (IMGSHP) and the image object with its format conversions, BMP files and image transforms.
imvara_add_library(imvara_timage
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/ttag_image.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/timage.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/bmp_codec.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/transform_image.cpp
  PUBLIC_LIBS imvara_tags imvara_strings
  LIBS imvara_image imvara_image_kim imvara_compression
)

imvara_add_test(imvara_timage_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/ttag_image_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/timage_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/bmp_codec_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/transform_image_test.cpp
  LIBS imvara_timage
)

# Checked against PIL.
imvara_add_test(imvara_timage_bmp_peers_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/bmp_peers_test.cpp
    ${PROJECT_SOURCE_DIR}/devicelink/compression/peer_tools_test_support.cpp
  LIBS imvara_timage
)

imvara_add_fuzz(bmp_reader SOURCE ${PROJECT_SOURCE_DIR}/fuzz/bmp_reader_fuzz.cpp LIBS imvara_timage)
imvara_add_fuzz(image_payload SOURCE ${PROJECT_SOURCE_DIR}/fuzz/image_payload_fuzz.cpp LIBS imvara_timage)

imvara_add_bench(timage
  SOURCES ${PROJECT_SOURCE_DIR}/bench/timage_bench.cpp ${PROJECT_SOURCE_DIR}/devicelink/compression/peer_tools_test_support.cpp
  LIBS imvara_timage)

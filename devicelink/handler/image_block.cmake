# --- imvara_image_block: image parameter blocks to and from tagged images, formatted and raw grey data ----------
imvara_add_library(imvara_image_block
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_block_conversions.cpp
  PUBLIC_LIBS imvara_strings
  LIBS imvara_timage imvara_tags)

imvara_add_test(imvara_image_block_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_block_conversions_test.cpp
  LIBS imvara_image_block imvara_timage imvara_strings)

imvara_add_fuzz(image_block SOURCE ${PROJECT_SOURCE_DIR}/fuzz/image_block_fuzz.cpp LIBS imvara_image_block)

# --- imvara_firmware_image: reading the declarations inside a firmware image (markers, device types, named tags) --
imvara_add_library(imvara_firmware_image SOURCES ${CMAKE_CURRENT_LIST_DIR}/firmware_image.cpp)

imvara_add_test(imvara_firmware_image_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/firmware_image_test.cpp
  LIBS imvara_firmware_image)

imvara_add_fuzz(firmware_image SOURCE ${PROJECT_SOURCE_DIR}/fuzz/firmware_image_fuzz.cpp LIBS imvara_firmware_image)

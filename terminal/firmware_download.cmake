set(_dwn ${CMAKE_CURRENT_LIST_DIR})
imvara_add_library(imvara_firmware_download
  SOURCES ${_dwn}/firmware_information_extractor.cpp ${_dwn}/open_firmware_file_dialog.cpp
          ${_dwn}/firmware_file_chooser.cpp ${_dwn}/frm_download.cpp
  LIBS imvara_dcf imvara_device_handler imvara_help
  PUBLIC_LIBS imvara_model_core imvara_services Qt6::Widgets)
set_target_properties(imvara_firmware_download PROPERTIES AUTOMOC ON)
imvara_add_fuzz(firmware_doc SOURCE ${PROJECT_SOURCE_DIR}/fuzz/firmware_doc_fuzz.cpp LIBS imvara_firmware_download)

imvara_add_test(firmware_download_test
  SOURCES ${_dwn}/firmware_download_test.cpp
  LIBS imvara_firmware_download imvara_dcf imvara_devsim imvara_device_handler imvara_winutil imvara_qt_test_support
       Qt6::Test
  LABELS facade
  TIMEOUT 180)

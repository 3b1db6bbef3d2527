# The main window's module glue: the Configure module's orchestration, the Scan Data module
# and the port-settings panel.
set(_mod ${CMAKE_CURRENT_LIST_DIR})

imvara_add_library(imvara_scan_data_texts
  SOURCES ${_mod}/scan_data_texts.cpp
  PUBLIC_LIBS Qt6::Core)

imvara_add_test(mainwindow_scan_data_texts_test
  SOURCES ${_mod}/scan_data_texts_test.cpp
  LIBS imvara_scan_data_texts)

# The modules' work is part of the main window's library.
target_sources(imvara_mainwindow PRIVATE
  ${_mod}/main_window_modules.cpp ${_mod}/module_commands.cpp ${_mod}/file_prompts.cpp
  ${_mod}/configuration_orchestrator.cpp ${_mod}/scan_data_module.cpp)
target_link_libraries(imvara_mainwindow PUBLIC imvara_configuration_texts imvara_scan_data_texts imvara_dcf imvara_formatter_windows
  imvara_firmware_download imvara_printing)

# The modules on their own, against a stand-in main window (fake_module_window.h).
imvara_add_test(mainwindow_module_commands_test
  SOURCES ${_mod}/module_commands_test.cpp
  LIBS imvara_mainwindow imvara_qt_test_support Qt6::Test)

imvara_add_test(mainwindow_scan_data_module_test
  SOURCES ${_mod}/scan_data_module_test.cpp
  LIBS imvara_mainwindow imvara_qt_test_support Qt6::Test)

imvara_add_test(mainwindow_imaging_module_test
  SOURCES ${_mod}/imaging_module_test.cpp
  LIBS imvara_mainwindow imvara_qt_test_support Qt6::Test)

imvara_add_test(mainwindow_configuration_orchestrator_test
  SOURCES ${_mod}/configuration_orchestrator_test.cpp
  LIBS imvara_mainwindow imvara_qt_test_support Qt6::Test)

imvara_add_test(mainwindow_port_settings_module_test
  SOURCES ${_mod}/port_settings_module_test.cpp
  LIBS imvara_mainwindow imvara_qt_test_support Qt6::Test)

imvara_add_test(mainwindow_configuration_module_e2e_test
  SOURCES ${_mod}/configuration_module_e2e_test.cpp
  LIBS imvara_mainwindow imvara_devsim imvara_device_handler imvara_winutil imvara_terminal_test_support
       imvara_zxing_test_decoder imvara_qt_test_support Qt6::Test
  LABELS facade
  TIMEOUT 300)

imvara_add_test(mainwindow_scan_data_module_e2e_test
  SOURCES ${_mod}/scan_data_module_e2e_test.cpp
  LIBS imvara_mainwindow imvara_devsim imvara_device_handler imvara_winutil imvara_qt_test_support
       imvara_zxing_test_decoder Qt6::Test
  LABELS facade
  TIMEOUT 300)

imvara_add_test(mainwindow_download_module_e2e_test
  SOURCES ${_mod}/download_module_e2e_test.cpp
  LIBS imvara_mainwindow imvara_devsim imvara_device_handler imvara_winutil imvara_qt_test_support Qt6::Test
  LABELS facade
  TIMEOUT 300)

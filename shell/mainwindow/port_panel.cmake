# The port-settings panel of the main window and the manual port configuration.
set(_pp ${CMAKE_CURRENT_LIST_DIR})

target_sources(imvara_mainwindow PRIVATE
  ${_pp}/port_settings_panel_model.cpp ${_pp}/port_settings_panel.cpp ${_pp}/port_settings_module.cpp)

imvara_add_test(mainwindow_port_settings_panel_model_test
  SOURCES ${_pp}/port_settings_panel_model_test.cpp
  LIBS imvara_mainwindow imvara_devsim imvara_qt_test_support)

imvara_add_test(mainwindow_port_settings_e2e_test
  SOURCES ${_pp}/port_settings_e2e_test.cpp
  LIBS imvara_mainwindow imvara_devsim imvara_device_handler imvara_winutil imvara_qt_test_support Qt6::Test
  LABELS facade
  TIMEOUT 300)

# The device connection below the main window, with its tests that need no window.
set(_conn ${CMAKE_CURRENT_LIST_DIR})

imvara_add_library(imvara_device_connection
  SOURCES ${_conn}/device_connection.cpp ${_conn}/port_access.cpp
  LIBS imvara_serial imvara_strings
  PUBLIC_LIBS imvara_model_core imvara_shell_app imvara_services Qt6::Core)
set_target_properties(imvara_device_connection PROPERTIES AUTOMOC ON)
target_link_libraries(imvara_mainwindow PUBLIC imvara_device_connection)

imvara_add_test(mainwindow_device_connection_test
  SOURCES ${_conn}/device_connection_test.cpp
  LIBS imvara_device_connection imvara_devsim imvara_device_handler imvara_session imvara_winutil imvara_qt_test_support
       Qt6::Test
  LABELS facade
  TIMEOUT 300)

# The device connection below the main window, with its tests that need no window.
set(_conn ${CMAKE_CURRENT_LIST_DIR})

imvara_add_library(imvara_device_connection
  SOURCES ${_conn}/device_connection.cpp
  LIBS imvara_serial imvara_strings
  PUBLIC_LIBS imvara_model_core imvara_shell_app imvara_services Qt6::Core)
set_target_properties(imvara_device_connection PROPERTIES AUTOMOC ON)
target_link_libraries(imvara_mainwindow PUBLIC imvara_device_connection)

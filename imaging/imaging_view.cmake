# The Imaging view's plain logic: capture commands, the settings model and its configuration items, the crop
# rectangle, zoom steps, the test cycle and the save-dialog choices.
imvara_add_library(imvara_imaging_view_model
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/capture_commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crop_rectangle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image_save_formats.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image_zoom.cpp
    ${CMAKE_CURRENT_LIST_DIR}/imaging_settings_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_cycle.cpp
  PUBLIC_LIBS imvara_imaging imvara_shell_core Qt6::Core)

imvara_add_test(imaging_view_model_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/capture_commands_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crop_rectangle_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image_save_formats_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image_zoom_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/imaging_settings_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_cycle_test.cpp
  LIBS imvara_imaging_view_model)

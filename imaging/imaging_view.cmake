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
  PUBLIC_LIBS imvara_imaging imvara_services Qt6::Core)

imvara_add_test(imaging_view_model_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/capture_commands_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crop_rectangle_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image_save_formats_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image_zoom_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/imaging_settings_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_cycle_test.cpp
  LIBS imvara_imaging_view_model)

# The Imaging view, its panels and the image windows.
imvara_add_library(imvara_imaging_windows
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/child_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form_image_aux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image_tracker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/imaging_panels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/imaging_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/imaging_view_device.cpp
    ${CMAKE_CURRENT_LIST_DIR}/imaging_view_settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture_files.cpp
  LIBS imvara_image_kim
  PUBLIC_LIBS imvara_imaging_view_model imvara_imaging imvara_printing imvara_device_handler Qt6::Widgets)
set_target_properties(imvara_imaging_windows PROPERTIES AUTOMOC ON)

if(IMVARA_TESTS AND NOT IMVARA_FUZZ)
  add_library(imvara_imaging_window_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/imaging_window_test_support.cpp)
  target_link_libraries(imvara_imaging_window_test_support PUBLIC imvara_imaging_windows imvara_devsim)
  imvara_apply_options(imvara_imaging_window_test_support)
endif()
imvara_add_test(imaging_view_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/imaging_view_test.cpp ${CMAKE_CURRENT_LIST_DIR}/child_form_test.cpp
  LIBS imvara_imaging_windows imvara_imaging_window_test_support imvara_qt_test_support Qt6::Test)
# Pictures and KIM files opened in the Imaging module and images received from the device, as far as the image window.
imvara_add_fuzz(picture_file SOURCE ${PROJECT_SOURCE_DIR}/fuzz/picture_file_fuzz.cpp LIBS imvara_imaging_windows)
imvara_add_fuzz(kim_open SOURCE ${PROJECT_SOURCE_DIR}/fuzz/kim_open_fuzz.cpp LIBS imvara_imaging_windows)
imvara_add_fuzz(device_image SOURCE ${PROJECT_SOURCE_DIR}/fuzz/device_image_fuzz.cpp LIBS imvara_imaging_windows)

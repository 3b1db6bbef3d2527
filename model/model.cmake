# The device model: files directly in model/.
imvara_add_library(imvara_model
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/vantor_device_data_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_name.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form_choose_device.cpp
  LIBS imvara_model_text
  PUBLIC_LIBS Qt6::Core Qt6::Gui Qt6::Widgets)
set_target_properties(imvara_model PROPERTIES AUTOMOC ON)

imvara_add_test(model_vantor_device_data_file_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vantor_device_data_file_test.cpp
  LIBS imvara_model)
imvara_add_test(model_device_name_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_name_test.cpp
  LIBS imvara_model)
imvara_add_test(model_form_choose_device_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/form_choose_device_test.cpp
  LIBS imvara_model)

imvara_add_fuzz(device_data_file SOURCE ${PROJECT_SOURCE_DIR}/fuzz/device_data_file_fuzz.cpp LIBS imvara_model)
imvara_add_bench(device_data_file SOURCES ${PROJECT_SOURCE_DIR}/bench/device_data_file_bench.cpp LIBS imvara_model)
if(TARGET bench_device_data_file)
  target_compile_definitions(bench_device_data_file PRIVATE IMVARA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()

# The device list and the settings tables, installed where ApplicationHome finds them.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/data/config/dat files" DESTINATION share/imvara/config)

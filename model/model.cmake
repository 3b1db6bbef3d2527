# The device model: files directly in model/.
set(_model ${CMAKE_CURRENT_LIST_DIR})

# imvara_model_core: the data files, identities and the device model (device classes, reading and writing settings,
# progress reporting). Qt Core only, so it runs and is tested without windows.
imvara_add_library(imvara_model_core
  SOURCES
    ${_model}/vantor_device_data_file.cpp
    ${_model}/device_name.cpp
    ${_model}/progress_reporter.cpp
    ${_model}/device_setting.cpp
    ${_model}/device_link.cpp
    ${_model}/settings_answer.cpp
    ${_model}/revision_compatibility.cpp
    ${_model}/device.cpp
    ${_model}/device_read.cpp
    ${_model}/device_write.cpp
    ${_model}/device_formatter.cpp
    ${_model}/image_device.cpp
    ${_model}/vantor_device.cpp
    ${_model}/vantor_rf_base_device.cpp
    ${_model}/intel.cpp
    ${_model}/firmware_prompts.cpp
    ${_model}/boot_loader_port.cpp
    ${_model}/boot_loader_flasher.cpp
    ${_model}/device_firmware.cpp
    ${_model}/vantor_device_firmware.cpp
  LIBS imvara_model_text imvara_formatter_model imvara_services imvara_device_handler imvara_winutil
  PUBLIC_LIBS Qt6::Core)

imvara_add_test(model_vantor_device_data_file_test
  SOURCES ${_model}/vantor_device_data_file_test.cpp
  LIBS imvara_model_core)
imvara_add_test(model_device_name_test
  SOURCES ${_model}/device_name_test.cpp
  LIBS imvara_model_core)

# Flashing through the boot loader of the simulated device, compared with srec_cat's reading of the file.
imvara_add_test(model_boot_loader_flasher_e2e_test
  SOURCES ${_model}/boot_loader_flasher_e2e_test.cpp
  LIBS imvara_model_core imvara_devsim imvara_device_handler imvara_winutil
  LABELS facade
  TIMEOUT 120)
imvara_add_test(model_vantor_device_firmware_test
  SOURCES ${_model}/vantor_device_firmware_test.cpp
  LIBS imvara_model_core imvara_devsim imvara_device_handler imvara_winutil
  LABELS facade
  TIMEOUT 120)
imvara_add_test(model_intel_test SOURCES ${_model}/intel_test.cpp LIBS imvara_model_core)
imvara_add_fuzz(intel_hex SOURCE ${PROJECT_SOURCE_DIR}/fuzz/intel_hex_fuzz.cpp LIBS imvara_model_core)

imvara_add_fuzz(revision_compatibility SOURCE ${PROJECT_SOURCE_DIR}/fuzz/revision_compatibility_fuzz.cpp LIBS imvara_model_core)
imvara_add_fuzz(write_answers SOURCE ${PROJECT_SOURCE_DIR}/fuzz/write_answers_fuzz.cpp LIBS imvara_model_core)
imvara_add_fuzz(device_data_file SOURCE ${PROJECT_SOURCE_DIR}/fuzz/device_data_file_fuzz.cpp LIBS imvara_model_core)
imvara_add_bench(device_data_file SOURCES ${PROJECT_SOURCE_DIR}/bench/device_data_file_bench.cpp LIBS imvara_model_core)
if(TARGET bench_device_data_file)
  target_compile_definitions(bench_device_data_file PRIVATE IMVARA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()

# The device list and the settings tables, installed where ApplicationHome finds them.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/data/config/dat files" DESTINATION share/imvara/config)

imvara_add_test(model_settings_answer_test SOURCES ${_model}/settings_answer_test.cpp LIBS imvara_model_core)
imvara_add_test(model_device_test SOURCES ${_model}/device_test.cpp LIBS imvara_model_core)
imvara_add_test(model_device_formatter_test SOURCES ${_model}/device_formatter_test.cpp LIBS imvara_model_core)
imvara_add_fuzz(device_answer SOURCE ${PROJECT_SOURCE_DIR}/fuzz/device_answer_fuzz.cpp
  LIBS imvara_model_core imvara_formatter_model)

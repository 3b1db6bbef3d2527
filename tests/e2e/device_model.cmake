# The device model end to end: reading, writing and the data formatter against every simulated device.
imvara_add_test(device_model_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_model_e2e_test.cpp
  LIBS imvara_model_core imvara_device_handler imvara_session imvara_devsim imvara_winutil
  TIMEOUT 240)

# Reading every setting of the largest product beside the wire time of its dialogue.
imvara_add_bench(device_model SOURCES ${PROJECT_SOURCE_DIR}/bench/device_model_bench.cpp
  LIBS imvara_model_core imvara_device_handler imvara_session imvara_devsim imvara_winutil)
if(TARGET bench_device_model)
  target_compile_definitions(bench_device_model PRIVATE IMVARA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()

# Connecting to a base station that does not confirm its table selections, beside one that does.
imvara_add_bench(connect SOURCES ${PROJECT_SOURCE_DIR}/bench/connect_bench.cpp
  LIBS imvara_model_core imvara_device_handler imvara_session imvara_devsim imvara_winutil)
if(TARGET bench_connect)
  target_compile_definitions(bench_connect PRIVATE IMVARA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()

# The device model end to end: reading, writing and the data formatter against every simulated device.
imvara_add_test(device_model_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_model_e2e_test.cpp
  LIBS imvara_model_core imvara_device_handler imvara_session imvara_devsim imvara_winutil
  TIMEOUT 240)

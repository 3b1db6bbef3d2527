# Shipping an image through the facade to the simulated imager.
if(TARGET imvara_imaging AND TARGET imvara_facade_e2e_support)
  imvara_add_test(imvara_ship_image_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ship_image_e2e_test.cpp
    LIBS imvara_imaging imvara_device_handler imvara_facade_e2e_support imvara_devsim imvara_winutil
    LABELS facade
    TIMEOUT 120)
endif()

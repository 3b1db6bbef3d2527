# The Imaging view against the simulated imagers through the facade.
if(TARGET imvara_imaging_windows AND TARGET imvara_facade_e2e_support)
  imvara_add_test(imvara_imaging_view_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/imaging_view_e2e_test.cpp
    LIBS imvara_imaging_windows imvara_imaging_window_test_support imvara_facade_e2e_support imvara_devsim
         imvara_winutil imvara_timage imvara_qt_test_support
    LABELS facade
    TIMEOUT 240)
endif()

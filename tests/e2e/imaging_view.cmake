# The Imaging view against the simulated imagers through the facade, and the preview's frame rates.
if(TARGET imvara_imaging_windows AND TARGET imvara_facade_e2e_support)
  add_library(imvara_imaging_view_feeder STATIC ${CMAKE_CURRENT_LIST_DIR}/imaging_view_feeder.cpp)
  target_include_directories(imvara_imaging_view_feeder PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(imvara_imaging_view_feeder PUBLIC imvara_imaging_windows imvara_facade_e2e_support imvara_winutil)
  imvara_apply_options(imvara_imaging_view_feeder)

  imvara_add_test(imvara_imaging_view_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/imaging_view_e2e_test.cpp
    LIBS imvara_imaging_windows imvara_imaging_window_test_support imvara_imaging_view_feeder
         imvara_facade_e2e_support imvara_devsim imvara_winutil imvara_timage imvara_qt_test_support Qt6::Test
    LABELS facade
    TIMEOUT 240)

  imvara_add_bench(imaging_preview SOURCES ${PROJECT_SOURCE_DIR}/bench/imaging_preview_bench.cpp
    LIBS imvara_imaging_windows imvara_imaging_window_test_support imvara_imaging_view_feeder imvara_devsim)
  if(TARGET bench_imaging_preview)
    target_compile_definitions(bench_imaging_preview PRIVATE IMVARA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endif()
endif()

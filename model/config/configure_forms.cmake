# The generated configuration pages: their plan (which rows become which controls, and where) as a model library,
# and the pages built from it.
set(_cfp ${CMAKE_CURRENT_LIST_DIR})
imvara_add_library(imvara_config_plan
  SOURCES ${_cfp}/configure_page_layout.cpp ${_cfp}/configure_page_plan.cpp
  LIBS imvara_model_text
  PUBLIC_LIBS imvara_model_core Qt6::Core)

imvara_add_library(imvara_config_forms
  SOURCES ${_cfp}/font_page_metrics.cpp ${_cfp}/form_configure.cpp ${_cfp}/configure_manager.cpp
  LIBS imvara_services
  PUBLIC_LIBS imvara_config_plan Qt6::Gui Qt6::Widgets)
set_target_properties(imvara_config_forms PROPERTIES AUTOMOC ON)

imvara_add_test(config_page_layout_test
  SOURCES ${_cfp}/configure_page_layout_test.cpp
  LIBS imvara_config_plan)
# The plan of every product's pages, measured in the page font, and the pages built from it.
imvara_add_test(config_page_plan_test
  SOURCES ${_cfp}/configure_page_plan_test.cpp ${_cfp}/configure_page_checks.cpp
  LIBS imvara_config_forms imvara_qt_test_support Qt6::Test)
imvara_add_test(form_configure_test
  SOURCES ${_cfp}/form_configure_test.cpp ${_cfp}/configure_page_checks.cpp
  LIBS imvara_config_forms imvara_qt_test_support Qt6::Test)

imvara_add_fuzz(config_page_plan SOURCE ${PROJECT_SOURCE_DIR}/fuzz/config_page_plan_fuzz.cpp
  LIBS imvara_config_plan imvara_dcf imvara_nrbf)
if(TARGET fuzz_config_page_plan)
  # Configuration files are paired with the table files of the data set's products.
  target_compile_definitions(fuzz_config_page_plan PRIVATE IMVARA_DATA_SET_DIR="${PROJECT_SOURCE_DIR}/data/config/dat files")
endif()

# The pages and the data formatter against the simulated devices: read, changed, written and found on the device.
if(TARGET imvara_device_handler)
  imvara_add_test(configure_forms_e2e_test
    SOURCES ${_cfp}/configure_forms_e2e_test.cpp ${_cfp}/configure_page_checks.cpp
    LIBS imvara_config_forms imvara_formatter_windows imvara_model_core imvara_device_handler imvara_devsim
         imvara_winutil imvara_qt_test_support Qt6::Test
    TIMEOUT 240)
endif()

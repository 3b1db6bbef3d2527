# The generated configuration pages, built from their plan (model/config/).
set(_cfp ${CMAKE_CURRENT_LIST_DIR})
imvara_add_library(imvara_config_forms
  SOURCES ${_cfp}/font_page_metrics.cpp ${_cfp}/form_configure.cpp ${_cfp}/configure_manager.cpp
  LIBS imvara_services
  PUBLIC_LIBS imvara_config_plan Qt6::Gui Qt6::Widgets)
set_target_properties(imvara_config_forms PROPERTIES AUTOMOC ON)

# The plan of every product's pages, measured in the page font, and the pages built from it.
imvara_add_test(config_page_plan_test
  SOURCES ${_cfp}/configure_page_plan_test.cpp ${_cfp}/configure_page_checks.cpp
  LIBS imvara_config_forms imvara_qt_test_support Qt6::Test)
imvara_add_test(form_configure_test
  SOURCES ${_cfp}/form_configure_test.cpp ${_cfp}/configure_page_checks.cpp
  LIBS imvara_config_forms imvara_qt_test_support Qt6::Test)

# The pages and the data formatter against the simulated devices: read, changed, written and found on the device.
if(TARGET imvara_device_handler)
  imvara_add_test(configure_forms_e2e_test
    SOURCES ${_cfp}/configure_forms_e2e_test.cpp ${_cfp}/configure_page_checks.cpp
    LIBS imvara_config_forms imvara_formatter_windows imvara_model_core imvara_device_handler imvara_devsim
         imvara_winutil imvara_qt_test_support Qt6::Test
    TIMEOUT 240)
endif()

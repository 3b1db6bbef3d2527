# The generated configuration pages: their plan (which rows become which controls, and where) as a model library,
# and the pages built from it.
set(_cfp ${CMAKE_CURRENT_LIST_DIR})
imvara_add_library(imvara_config_plan
  SOURCES ${_cfp}/configure_page_layout.cpp
  PUBLIC_LIBS Qt6::Core)

imvara_add_test(config_page_layout_test
  SOURCES ${_cfp}/configure_page_layout_test.cpp
  LIBS imvara_config_plan)

# The data-formatter window, its two wizards and the command dialogs, over the formatter model and the checks of
# what the user types and the rows the window lists (imvara_formatter_rules, model/formatter/).
set(_fmw ${CMAKE_CURRENT_LIST_DIR})
imvara_add_library(imvara_formatter_windows
  SOURCES
    ${_fmw}/formatter_support.cpp
    ${_fmw}/control_char_selection_dlg.cpp
    ${_fmw}/data_formatter_property_sheet.cpp
    ${_fmw}/data_formatter_wizard.cpp
    ${_fmw}/pre_suf_pages.cpp
    ${_fmw}/format_pages.cpp
    ${_fmw}/format_command_dlg.cpp
    ${_fmw}/data_format_cmd_dlg.cpp
    ${_fmw}/form_data_formatter.cpp
  LIBS imvara_model_core imvara_model_text imvara_services imvara_help
  PUBLIC_LIBS imvara_formatter_rules Qt6::Gui Qt6::Widgets)
set_target_properties(imvara_formatter_windows PROPERTIES AUTOMOC ON)

imvara_add_test(formatter_windows_test
  SOURCES ${_fmw}/formatter_windows_test.cpp
  LIBS imvara_formatter_windows imvara_services imvara_qt_test_support Qt6::Test)

# Settings store and message texts (imvara_shell_core).
set(_shell ${CMAKE_CURRENT_LIST_DIR})
imvara_add_library(imvara_shell_core
  SOURCES ${_shell}/application_settings.cpp ${_shell}/setting_value.cpp ${_shell}/message_format.cpp ${_shell}/message_table.cpp
          ${_shell}/message_table_data.cpp
  LIBS imvara_platform imvara_winutil
  PUBLIC_LIBS Qt6::Core)
# Where the machine-wide settings file is looked for: the installation, else the source tree's data/.
target_compile_definitions(imvara_shell_core PRIVATE
  IMVARA_INSTALL_PREFIX="${CMAKE_INSTALL_PREFIX}"
  IMVARA_SOURCE_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
install(FILES ${PROJECT_SOURCE_DIR}/data/settings.ini DESTINATION share/imvara)

imvara_add_test(application_settings_test SOURCES ${_shell}/application_settings_test.cpp LIBS imvara_shell_core)
# Values of the settings file as a user may have edited it.
imvara_add_fuzz(setting_value SOURCE ${PROJECT_SOURCE_DIR}/fuzz/setting_value_fuzz.cpp LIBS imvara_shell_core)
imvara_add_test(message_table_test SOURCES ${_shell}/message_table_test.cpp LIBS imvara_shell_core)
imvara_add_test(message_format_test SOURCES ${_shell}/message_format_test.cpp LIBS imvara_shell_core)

# The printing service and its page layouts.
imvara_add_library(imvara_printing
  SOURCES ${_shell}/print_layouts.cpp ${_shell}/print_options.cpp
  LIBS imvara_shell_core
  PUBLIC_LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
set_target_properties(imvara_printing PROPERTIES AUTOMOC ON)
imvara_add_test(print_layouts_test SOURCES ${_shell}/print_layouts_test.cpp LIBS imvara_printing)
imvara_add_test(print_options_test SOURCES ${_shell}/print_options_test.cpp
  LIBS imvara_printing imvara_qt_test_support imvara_aztec imvara_zxing_test_decoder)

# Window helpers over the toolkit and dialogs made from in-memory templates.
imvara_add_library(imvara_window_utilities
  SOURCES ${_shell}/window_utilities.cpp ${_shell}/template_dialog.cpp
  LIBS imvara_shell_core
  PUBLIC_LIBS imvara_dtempl Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
set_target_properties(imvara_window_utilities PROPERTIES AUTOMOC ON)
imvara_add_test(window_utilities_test
  SOURCES ${_shell}/window_utilities_test.cpp ${_shell}/template_dialog_test.cpp
  LIBS imvara_window_utilities imvara_shell_core imvara_qt_test_support)

# The help viewer and the help pages it shows.
imvara_add_library(imvara_help SOURCES ${_shell}/help_viewer.cpp
  LIBS imvara_shell_core PUBLIC_LIBS Qt6::Core Qt6::Gui Qt6::Widgets)
set_target_properties(imvara_help PROPERTIES AUTOMOC ON)
target_compile_definitions(imvara_help PRIVATE IMVARA_INSTALL_PREFIX="${CMAKE_INSTALL_PREFIX}")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/help DESTINATION share/imvara)
imvara_add_test(help_viewer_test SOURCES ${_shell}/help_viewer_test.cpp
  LIBS imvara_help imvara_shell_core imvara_qt_test_support Qt6::Test)

# The preferences dialog (its port list comes from the terminal's port-settings service).
imvara_add_library(imvara_preferences SOURCES ${_shell}/frm_preferences.cpp
  LIBS imvara_terminal_core PUBLIC_LIBS imvara_shell_core Qt6::Widgets)
set_target_properties(imvara_preferences PROPERTIES AUTOMOC ON)
imvara_add_test(frm_preferences_test SOURCES ${_shell}/frm_preferences_test.cpp
  LIBS imvara_preferences imvara_terminal_test_support imvara_qt_test_support)

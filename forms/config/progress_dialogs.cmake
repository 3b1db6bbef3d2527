# The progress dialog of long device operations and the write-errors dialog.
set(_cfg ${CMAKE_CURRENT_LIST_DIR})
imvara_add_library(imvara_progress_dialogs
  SOURCES ${_cfg}/form_configure_progress_bar.cpp ${_cfg}/write_command_errors_dlg.cpp
  LIBS imvara_services imvara_winutil
  PUBLIC_LIBS imvara_model_core Qt6::Core Qt6::Gui Qt6::Widgets)
set_target_properties(imvara_progress_dialogs PROPERTIES AUTOMOC ON)

imvara_add_test(progress_dialogs_test
  SOURCES ${_cfg}/form_configure_progress_bar_test.cpp ${_cfg}/write_command_errors_dlg_test.cpp
  LIBS imvara_progress_dialogs imvara_services imvara_qt_test_support Qt6::Test)

# The dialog against a simulated device while the facade's worker runs a long request.
if(TARGET imvara_device_handler)
  imvara_add_test(progress_dialog_e2e_test
    SOURCES ${_cfg}/form_configure_progress_bar_e2e_test.cpp
    LIBS imvara_progress_dialogs imvara_device_handler imvara_facade_e2e_support imvara_devsim imvara_winutil
         imvara_qt_test_support
    LABELS facade
    TIMEOUT 120)
endif()

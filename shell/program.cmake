# The program: its entry, splash and About box, crash log, device callback object and port hot-plug
# (imvara_shell_app), and the executable.
set(_prog ${CMAKE_CURRENT_LIST_DIR})
find_package(Qt6 REQUIRED COMPONENTS Test)
imvara_add_library(imvara_shell_app
  SOURCES ${_prog}/about_dlg.cpp ${_prog}/application_home.cpp ${_prog}/crash_log.cpp
          ${_prog}/unhandled_exception.cpp ${_prog}/message_boxes.cpp ${_prog}/imvara_application.cpp
          ${_prog}/application_event_handler.cpp
          ${_prog}/port_monitor.cpp
  LIBS imvara_platform imvara_forms imvara_winutil imvara_device_handler imvara_session PkgConfig::LIBUDEV
  PUBLIC_LIBS imvara_services imvara_ui_invoker Qt6::Core Qt6::Gui Qt6::Widgets)

install(FILES ${PROJECT_SOURCE_DIR}/data/config/Splash.ini ${PROJECT_SOURCE_DIR}/data/config/About.ini
        DESTINATION share/imvara/config)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/config/bitmaps DESTINATION share/imvara/config)

imvara_add_test(shell_program_entry_test
  SOURCES ${_prog}/crash_log_test.cpp ${_prog}/about_dlg_test.cpp
  LIBS imvara_shell_app imvara_qt_test_support)
# The application object is its own test program's QApplication.
imvara_add_test(shell_application_test
  SOURCES ${_prog}/imvara_application_test.cpp
  LIBS imvara_shell_app imvara_winutil Qt6::Test)
imvara_add_test(shell_callback_test
  SOURCES ${_prog}/application_event_handler_test.cpp
  LIBS imvara_shell_app imvara_qt_test_support)

# The program. Its main window lives in mainwindow/.
add_executable(imvara ${_prog}/main.cpp)
target_link_libraries(imvara PRIVATE imvara_mainwindow imvara_shell_app imvara_forms)
imvara_apply_options(imvara)
install(TARGETS imvara RUNTIME DESTINATION bin)

# The desktop's menu entry and icon, where freedesktop desktops look for them. The entry names the program by its
# installed path, made when the prefix is known (cmake --install --prefix P) and written straight into the prefix, so
# two installs into different prefixes never share it.
install(CODE "
  set(IMVARA_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/bin/imvara\")
  set(_entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/imvara.desktop\")
  message(STATUS \"Installing: \${_entry}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/data/desktop/imvara.desktop.in\" \"\${_entry}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_entry}\")")
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/imvara.svg DESTINATION share/icons/hicolor/scalable/apps)

# The installed program on its own: installed into a temporary prefix and started with the source tree hidden.
if(IMVARA_TESTS AND NOT IMVARA_FUZZ)
  add_test(NAME installed_program_test
    COMMAND bash ${_prog}/installed_program_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
            $<TARGET_FILE:imvara-devsim>)
  set_tests_properties(installed_program_test PROPERTIES TIMEOUT 300 LABELS "unit;install" SKIP_RETURN_CODE 77)
endif()

# The bare read the program's start-up is measured against (scripts/bench_startup.sh).
if(IMVARA_BENCH AND NOT IMVARA_FUZZ)
  add_executable(imvara-startup-read ${PROJECT_SOURCE_DIR}/bench/startup_read_main.cpp)
  target_link_libraries(imvara-startup-read PRIVATE imvara_shell_app imvara_model_core imvara_device_handler)
  set_target_properties(imvara-startup-read PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  imvara_apply_options(imvara-startup-read)
endif()

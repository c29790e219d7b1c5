# Controllers: bindings, sampling, edges, settings sections and names run
# headless; binding by really pressing keys and buttons needs the window.
vantle_test(r7f_controller_test SOURCES controller_test.cpp LIBS r7f)
vantle_test(r7f_controller_window_test SOURCES controller_test.cpp LIBS r7f DISPLAY)
target_compile_definitions(r7f_controller_window_test PRIVATE CONTROLLER_WINDOW_TESTS)

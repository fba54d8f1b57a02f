# The program's start-up, memory and CPU figures beside a bare SDL2 program (bench/app_figures.sh).
set(APP_BENCH_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BareShapedWindow.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/WindowProbe.cpp)
add_executable(orlenvo_bench_bare_window BareShapedWindow.cpp)
target_link_libraries(orlenvo_bench_bare_window PRIVATE PkgConfig::SDL2)
pkg_check_modules(X11 IMPORTED_TARGET x11)
if(X11_FOUND)
  add_executable(orlenvo_bench_window_probe WindowProbe.cpp)
  target_link_libraries(orlenvo_bench_window_probe PRIVATE PkgConfig::X11)
endif()

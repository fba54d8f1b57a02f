# The program's start-up, memory and CPU figures beside a bare SDL2 program (bench/app_figures.sh).
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
add_executable(orlenvo_bench_bare_window BareShapedWindow.cpp BarePulseTake.cpp)
target_link_libraries(orlenvo_bench_bare_window PRIVATE PkgConfig::SDL2 PkgConfig::PULSE
                      orlenvo_warnings)
# Linked as the program is.
target_link_options(orlenvo_bench_bare_window PRIVATE -static-libstdc++ -static-libgcc)
# The one hint it shares with the program, header only: nothing else of the program is linked.
target_include_directories(orlenvo_bench_bare_window PRIVATE ${PROJECT_SOURCE_DIR})
pkg_check_modules(X11 IMPORTED_TARGET x11)
if(X11_FOUND)
  add_executable(orlenvo_bench_window_probe WindowProbe.cpp)
  target_link_libraries(orlenvo_bench_window_probe PRIVATE PkgConfig::X11 orlenvo_warnings)
endif()

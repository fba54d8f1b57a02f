# The program on the Windows backend: orlenvo.exe, one file (the C and C++ runtimes and
# winpthread linked in), a GUI program with its icon and version information as resources.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/orlenvo.rc.in ${CMAKE_CURRENT_BINARY_DIR}/orlenvo.rc
               @ONLY)
add_executable(orlenvo WIN32 MainWin32.cpp ${CMAKE_CURRENT_BINARY_DIR}/orlenvo.rc)
target_link_libraries(orlenvo PRIVATE orlenvo_app orlenvo_backend_win32 orlenvo_warnings)
# wWinMain: the wide entry point.
target_link_options(orlenvo PRIVATE -municode -Wl,--gc-sections)
# Sections laid out in the file as in memory, page by page: Wine then maps the image from the
# file, and only the pages the program reads are resident (with the default 512-byte file
# alignment it copies every section into memory of its own at load). The Release build (the
# one packaged) carries no debug information; the other builds keep theirs.
target_link_options(orlenvo PRIVATE -Wl,--file-alignment=4096,--section-alignment=4096
                    $<$<CONFIG:Release>:-s>)
set_target_properties(orlenvo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/orlenvo.rc PROPERTIES
  OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/assets/data/icon/orlenvo.ico)

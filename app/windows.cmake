# rq30.exe: a program of the Windows subsystem (no console window beside it),
# with the icon; the version resource comes with rq30_records.
set(RQ30_ICON_FILE ${PROJECT_SOURCE_DIR}/resources/rq30.ico)
configure_file(rq30_icon.rc.in ${CMAKE_CURRENT_BINARY_DIR}/rq30_icon.rc @ONLY)
target_sources(rq30 PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/rq30_icon.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/rq30_icon.rc PROPERTIES
  OBJECT_DEPENDS ${RQ30_ICON_FILE})
set_target_properties(rq30 PROPERTIES WIN32_EXECUTABLE ON)

# The Windows program laid out as installed (deploy/: the programs, the DLLs
# and plugins they load, the texts) and its installer, rq30-setup-VERSION.exe,
# built with Debian's makensis.
find_program(RQ30_MAKENSIS makensis)

set(RQ30_DEPLOY_DIR ${CMAKE_BINARY_DIR}/deploy)
set(RQ30_DEPLOY_STAMP ${CMAKE_BINARY_DIR}/deploy.stamp)
set(RQ30_ICON_FILE ${PROJECT_SOURCE_DIR}/resources/rq30.ico)
set(RQ30_MAKER_NAME "Projekt RQ-30")  # as records/CMakeLists.txt names the maker
set(RQ30_SETUP_FILE ${CMAKE_BINARY_DIR}/rq30-setup-${PROJECT_VERSION}.exe)
file(GLOB RQ30_NOTICES ${CMAKE_CURRENT_LIST_DIR}/notices/*.txt)

add_custom_command(
  OUTPUT ${RQ30_DEPLOY_STAMP}
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/deploy.sh ${RQ30_DEPLOY_DIR} ${RQ30_QT_PREFIX}
          ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/notices
          $<TARGET_FILE:rq30> $<TARGET_FILE:rq30ctl>
  COMMAND ${CMAKE_COMMAND} -E touch ${RQ30_DEPLOY_STAMP}
  DEPENDS rq30 rq30ctl ${CMAKE_CURRENT_LIST_DIR}/deploy.sh ${PROJECT_SOURCE_DIR}/README.md
          ${RQ30_NOTICES}
  COMMENT "Collecting rq30.exe, rq30ctl.exe and the DLLs they load in deploy/"
  VERBATIM)
add_custom_target(rq30_deploy ALL DEPENDS ${RQ30_DEPLOY_STAMP})

if(RQ30_MAKENSIS)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/rq30.nsi.in ${CMAKE_BINARY_DIR}/rq30.nsi @ONLY)
  add_custom_command(
    OUTPUT ${RQ30_SETUP_FILE}
    COMMAND ${RQ30_MAKENSIS} -V2 -INPUTCHARSET UTF8 ${CMAKE_BINARY_DIR}/rq30.nsi
    DEPENDS ${RQ30_DEPLOY_STAMP} ${CMAKE_BINARY_DIR}/rq30.nsi ${RQ30_ICON_FILE}
    COMMENT "Building the installer rq30-setup-${PROJECT_VERSION}.exe"
    VERBATIM)
  add_custom_target(rq30_setup ALL DEPENDS ${RQ30_SETUP_FILE})
else()
  message(STATUS "makensis not found: no installer (Debian package nsis)")
endif()

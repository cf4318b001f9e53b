# The Windows install step: Qt's DLLs and plugins and the German Qt texts go beside ordola.exe, so
# the installed folder runs on a machine without Qt. Included from app/CMakeLists.txt on WIN32 only.
# The other DLLs (QScintilla, simdjson, utf8proc) are vcpkg's to copy: X_VCPKG_APPLOCAL_DEPS_INSTALL
# in CMakePresets.json.

# windeployqt sits with qmake among Qt's tools: bin/ of a Qt installation, tools/Qt6/bin/ of a vcpkg
# one. Qt 6.5 and later also name it as a target.
if(TARGET Qt6::windeployqt)
  set(ORDOLA_WINDEPLOYQT "$<TARGET_FILE:Qt6::windeployqt>")
else()
  find_program(ORDOLA_WINDEPLOYQT windeployqt REQUIRED
               HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" "${QT6_INSTALL_PREFIX}/tools/Qt6/bin")
endif()

# --svg: the window icon needs Qt's svg plugins, which windeployqt copies only when asked, since the
# program loads them at run time instead of linking Qt Svg. --no-translations: windeployqt would
# merge the texts into qt_de.qm, but app/translations.cpp loads qtbase_de and qscintilla_de from
# translations/ beside the binary; they are installed below.
install(CODE "
  execute_process(
    COMMAND \"${ORDOLA_WINDEPLOYQT}\" $<IF:$<CONFIG:Debug>,--debug,--release> --svg --no-translations
            \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:ordola>\"
    COMMAND_ERROR_IS_FATAL ANY)
")

foreach(catalog qtbase_de qscintilla_de)
  find_file(ORDOLA_${catalog}_QM ${catalog}.qm
            HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}" "${QT6_INSTALL_PREFIX}/translations"
            NO_CACHE)
  if(ORDOLA_${catalog}_QM)
    install(FILES "${ORDOLA_${catalog}_QM}" DESTINATION ${CMAKE_INSTALL_BINDIR}/translations)
  else()
    message(WARNING "${catalog}.qm nicht gefunden: diese Dialogtexte bleiben im installierten Ordner englisch.")
  endif()
endforeach()

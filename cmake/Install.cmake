# Installing like a desktop program, and the Debian package (cpack -G DEB in the
# build folder): the program, the command-line companion, the prepared empty
# database and the questionnaire template (share/kelvara, copied into the user's
# data folder on the first start), the menu entry and the program's icon.

include(GNUInstallDirs)

# The prepared database: the schema with its dictionaries and the stage row, no records.
set(KELVARA_PREPARED ${CMAKE_BINARY_DIR}/prepared)
add_custom_command(OUTPUT ${KELVARA_PREPARED}/db/drovik.db
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KELVARA_PREPARED}
  COMMAND kelvara-sampledb --empty ${KELVARA_PREPARED}
  DEPENDS kelvara-sampledb ${PROJECT_SOURCE_DIR}/data/schema.sql
  COMMENT "Writing the prepared empty database")
add_custom_target(kelvara_prepared_db ALL DEPENDS ${KELVARA_PREPARED}/db/drovik.db)

install(TARGETS kelvara kelvara-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KELVARA_PREPARED}/db/drovik.db ${PROJECT_SOURCE_DIR}/data/template.doc DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvara)
install(FILES ${PROJECT_SOURCE_DIR}/data/kelvara.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 32 48 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/kelvara-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kelvara.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kelvara")
set(CPACK_PACKAGE_CONTACT "Kelvara developers <kelvara@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Collect, check and submit research-project application data")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The Debian packages the program and the companion use at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6, libqt6gui6, libqt6widgets6, libqt6concurrent6, libqt6pdf6, libqt6pdfwidgets6, qt6-image-formats-plugins, libqt6svg6, qt6-qpa-plugins, qt6-translations-l10n, adwaita-icon-theme, libsqlite3-0, libzip4, zlib1g, libssl3, libdeflate0, libsodium23")
include(CPack)

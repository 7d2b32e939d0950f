# Installing Vusk as a desktop game: the executable (app/), the menu entry, the software centre's
# metadata, the icons, the manual page and the documents, in the GNUInstallDirs folders.
set(VUSK_RELEASE_DATE 2026-12-15) # of PROJECT_VERSION; the metainfo and the manual page carry it

set(vusk_packaging "${PROJECT_SOURCE_DIR}/packaging")
set(vusk_packaging_out "${PROJECT_BINARY_DIR}/packaging")
configure_file("${vusk_packaging}/vusk.desktop.in" "${vusk_packaging_out}/${VUSK_APP_ID}.desktop" @ONLY)
configure_file("${vusk_packaging}/vusk.metainfo.xml.in" "${vusk_packaging_out}/${VUSK_APP_ID}.metainfo.xml" @ONLY)
configure_file("${vusk_packaging}/vusk.6.in" "${vusk_packaging_out}/vusk.6" @ONLY)

# Manual pages are installed compressed; -n keeps the name and time out, so that builds agree.
add_custom_command(OUTPUT "${vusk_packaging_out}/vusk.6.gz"
    COMMAND gzip -9n -c "${vusk_packaging_out}/vusk.6" > "${vusk_packaging_out}/vusk.6.gz"
    DEPENDS "${vusk_packaging_out}/vusk.6"
    VERBATIM)
add_custom_target(vusk_manual ALL DEPENDS "${vusk_packaging_out}/vusk.6.gz")

install(FILES "${vusk_packaging_out}/${VUSK_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${vusk_packaging_out}/${VUSK_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${vusk_packaging_out}/vusk.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# Every size that assets/generate renders, named by the application id as the menu entry asks.
file(GLOB vusk_icon_sizes RELATIVE "${vusk_packaging}/icons/hicolor" "${vusk_packaging}/icons/hicolor/*")
foreach(size IN LISTS vusk_icon_sizes)
    install(FILES "${vusk_packaging}/icons/hicolor/${size}/apps/vusk.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps" RENAME "${VUSK_APP_ID}.png")
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/assets/art/icon.svg"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" RENAME "${VUSK_APP_ID}.svg")

# The Debian package: `cpack -G DEB` in the build folder makes veltrapax_<version>_<arch>.deb of
# everything `cmake --install` puts in place, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltrapax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(VELTRAPAX_PACKAGE_MAINTAINER
    "Veltrapax maintainers <maintainers@users.noreply.c-seed-af1bae8f.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${VELTRAPAX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELTRAPAX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop Modbus master for serial lines")
# The summary is the Description's first line, this text the long description under it.
set(CPACK_PACKAGE_DESCRIPTION "Veltrapax talks to PLCs, meters and drives over serial lines
(ttyUSB, ttyS, ttyACM, pseudo terminals) in Modbus RTU or ASCII. Workspace
windows list the coils and registers of interest and show them live as a
list or a chart; values are written from the list, rule scripts colour rows
or replace their texts, a log window shows the raw traffic, and a window's
set-up is saved to a .qcf file. The user interface is Chinese.
.
The package also holds veltrapax-cli, which polls a .qcf file, writes one
value or checks a rule script from the command line, and veltrapax-sim, a
Modbus slave simulator on a pseudo terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # veltrapax_<version>_<arch>.deb
# Library dependencies are read from the programs by dpkg-shlibdeps. What Qt loads at run time is
# named here: the platform plugins (X11, Wayland) a window needs; Qt's own Chinese texts and a CJK
# font for the Chinese interface.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
include(CPack)

# The Debian package, made with CPack (tools/package): verbina_<version>_<arch>.deb installing into
# /usr what cmake/install.cmake installs, its library dependencies computed from the binaries.
set(VERBINA_PACKAGE_MAINTAINER "Verbina developers <verbina@example.org>"
    CACHE STRING "The maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME verbina)
# The version the program shows (--version and the title screen).
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VERBINA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four-language dictionary for the text terminal")
# Lines of at most 72 characters: Debian shows them indented by one blank.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Verbina is a Dutch, German, Slovak and English dictionary for an 80x25\n"
    "colour text terminal. It browses the entries in the alphabetical order\n"
    "of any of the four languages, searches for a word by its beginning,\n"
    "takes new entries and corrections, and holds a grammar reference of\n"
    "irregular verbs, conjugation tables and notes on pronunciation and\n"
    "grammar. Its screens speak Slovak.\n"
    "\n"
    "The package holds the program, the verbina-data tool that imports,\n"
    "exports, checks, repairs and searches a dictionary folder, and the\n"
    "shipped dictionary of about 9,000 entries.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The dictd export is built with dictfmt; sdcv and dictd read the exports.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "dictfmt, sdcv, dictd")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
include(CPack)

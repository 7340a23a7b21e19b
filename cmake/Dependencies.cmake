# Every dependency comes from the system's packages; nothing is vendored.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.81 CONFIG REQUIRED COMPONENTS json)
find_package(fmt REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(SECP256K1 REQUIRED IMPORTED_TARGET libsecp256k1)
pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
# Keccak-256 is all the program takes of Crypto++. Linked from its archive, only the objects that
# digest brings come in, and start-up neither maps nor relocates the whole shared library.
find_library(CRYPTOPP_ARCHIVE NAMES libcrypto++.a HINTS ${CRYPTOPP_LIBRARY_DIRS} REQUIRED)
add_library(qiv::cryptopp STATIC IMPORTED)
set_target_properties(qiv::cryptopp PROPERTIES IMPORTED_LOCATION ${CRYPTOPP_ARCHIVE}
  INTERFACE_INCLUDE_DIRECTORIES "${CRYPTOPP_INCLUDE_DIRS}")
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
pkg_check_modules(POPPLER_CPP REQUIRED IMPORTED_TARGET poppler-cpp)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network WebSockets)
if(QIV_TESTS)
  find_package(GTest REQUIRED)
endif()

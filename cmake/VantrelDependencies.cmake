# System libraries (Debian 12 packages installed by scripts/setup) and llama.cpp from the cache
# folder that scripts/setup fills.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n data)
find_package(nlohmann_json 3 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg Test)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

pkg_check_modules(POCKETSPHINX REQUIRED IMPORTED_TARGET pocketsphinx sphinxbase)
# Debian's sphinxbase.pc names an include folder the package does not install; keep the real ones.
get_target_property(_sphinx_includes PkgConfig::POCKETSPHINX INTERFACE_INCLUDE_DIRECTORIES)
set(_sphinx_existing "")
foreach(dir IN LISTS _sphinx_includes)
  if(IS_DIRECTORY "${dir}")
    list(APPEND _sphinx_existing "${dir}")
  endif()
endforeach()
set_target_properties(PkgConfig::POCKETSPHINX PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_sphinx_existing}")
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
# flite ships no pkg-config file; its CMU lexicon and letter-to-sound rules pronounce hint words.
find_path(FLITE_INCLUDE_DIR flite/flite.h REQUIRED)
find_library(FLITE_LIBRARY flite REQUIRED)
find_library(FLITE_CMULEX_LIBRARY flite_cmulex REQUIRED)
find_library(FLITE_USENGLISH_LIBRARY flite_usenglish REQUIRED)
add_library(PkgConfig::FLITE INTERFACE IMPORTED)
set_target_properties(PkgConfig::FLITE PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${FLITE_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${FLITE_CMULEX_LIBRARY};${FLITE_USENGLISH_LIBRARY};${FLITE_LIBRARY};m")
pkg_check_modules(X11LIBS REQUIRED IMPORTED_TARGET x11 xtst)
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2)

if(NOT DEFINED LLAMA_PREFIX AND EXISTS ${CMAKE_SOURCE_DIR}/.llama-prefix)
  file(STRINGS ${CMAKE_SOURCE_DIR}/.llama-prefix LLAMA_PREFIX LIMIT_COUNT 1)
endif()
if(DEFINED LLAMA_PREFIX)
  list(APPEND CMAKE_PREFIX_PATH ${LLAMA_PREFIX})
endif()
find_package(llama REQUIRED)

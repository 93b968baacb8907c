# What the Windows cross build adds: googletest built with the same toolchain, and Wine running
# the test programs in a prefix of the build's own.
set(DELVORIN_WINE /usr/lib/wine/wine64 CACHE FILEPATH "Wine's loader")
set(DELVORIN_WINESERVER /usr/lib/wine/wineserver CACHE FILEPATH "Wine's server")
set(DELVORIN_WINEPREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "The Wine prefix the tests run in")
# No Mono or Gecko downloads while the prefix is made; no debug chatter in the test output.
set(DELVORIN_WINE_ENV WINEPREFIX=${DELVORIN_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
# A Russian Windows in Moscow, as on the machines the program serves. Every program of the run has
# the same: Wine keeps the user's date and time forms in the prefix's registry, rewritten by each
# program that starts with another locale.
set(DELVORIN_WINE_LOCALE LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 TZ=Europe/Moscow)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env ${DELVORIN_WINE_ENV} ${DELVORIN_WINE_LOCALE} ${DELVORIN_WINE})

if(DELVORIN_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # Its own build names the targets GTest::gtest, GTest::gmock and so on, as the installed package does.
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

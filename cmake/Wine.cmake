# Every Windows program the build makes runs under Wine through this wrapper, in the
# build tree's own prefix (created by scripts/test), never in ~/.wine.
set(WINE_ROOT ${CMAKE_BINARY_DIR}/wine CACHE PATH "Folder of the test Wine prefix and its HOME")
set(WINE_PREFIX ${WINE_ROOT}/prefix)
set(WINE_FIXTURES_DIR ${WINE_PREFIX}/drive_c/fixtures)
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# Fixture files (packages, fixture programs) are collected here and copied into the
# prefix's C:\fixtures before the tests run.
set(FIXTURES_OUT ${CMAKE_BINARY_DIR}/fixtures)
file(MAKE_DIRECTORY ${FIXTURES_OUT})

# Third-party libraries are cross-built by scripts/deps.sh into build/deps/<target>.
set(KALDE_DEPS_DIR ${CMAKE_SOURCE_DIR}/build/deps/${KALDE_TARGET} CACHE PATH "Cross-built dependencies")
set(KALDE_DEP_LIBS "")
if(EXISTS ${KALDE_DEPS_DIR}/lib/libpng16.a)
  set(KALDE_HAVE_DEPS ON)
  include_directories(SYSTEM ${KALDE_DEPS_DIR}/include ${KALDE_DEPS_DIR}/include/freetype2)
  set(KALDE_DEP_LIBS
    ${KALDE_DEPS_DIR}/lib/libpng16.a
    ${KALDE_DEPS_DIR}/lib/libjpeg.a
    ${KALDE_DEPS_DIR}/lib/libfreetype.a
    ${KALDE_DEPS_DIR}/lib/libz.a)
  add_compile_definitions(KALDE_HAVE_DEPS=1)
else()
  set(KALDE_HAVE_DEPS OFF)
  message(WARNING "Dependencies not built in ${KALDE_DEPS_DIR}: run scripts/deps.sh ${KALDE_TARGET}")
endif()

# GoogleTest from Debian's sources, built by the same cross compiler.
set(KALDE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(EXISTS ${KALDE_GTEST_SOURCE}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KALDE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(KALDE_HAVE_GTEST ON)
else()
  set(KALDE_HAVE_GTEST OFF)
  message(WARNING "GoogleTest sources not found at ${KALDE_GTEST_SOURCE}")
endif()

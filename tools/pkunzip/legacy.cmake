# The legacy ZIP methods (shrink, reduce, implode) and the central directory
# reader, as a library for PKUNZIP.EXE; included by tools/pkunzip/CMakeLists.txt.
file(GLOB PKUNZIP_LEGACY_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/legacy*.cc)
list(FILTER PKUNZIP_LEGACY_SOURCES EXCLUDE REGEX "_(test|fuzz)\\.cc$")
if(NOT TARGET pkunzip_legacy)
  add_library(pkunzip_legacy STATIC ${PKUNZIP_LEGACY_SOURCES})
  target_include_directories(pkunzip_legacy PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(pkunzip_legacy PRIVATE PkgConfig::ZLIB)

  if(PIXO_TESTS)
    file(GLOB PKUNZIP_LEGACY_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/legacy*_test.cc)
    if(PKUNZIP_LEGACY_TESTS)
      add_executable(pkunzip_legacy_tests ${PKUNZIP_LEGACY_TESTS})
      target_link_libraries(pkunzip_legacy_tests PRIVATE pkunzip_legacy pixo_test_data
                            GTest::gtest GTest::gtest_main)
      gtest_discover_tests(pkunzip_legacy_tests DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endif()

include(${PROJECT_SOURCE_DIR}/fuzz/entries.cmake)
set(TAVIK_TEST_LIBS tavik_fuzz_entries)

set(TAVIK_TEST_LIBS tavik_reader)
# The news base fixture of the reader's tests.
list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/reader/reader_fixture.cc)

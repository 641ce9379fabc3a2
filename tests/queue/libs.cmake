# The writer's tests read the reader's settings through its news-base fixture.
set(TAVIK_TEST_LIBS tavik_queue tavik_reader)
list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/reader/reader_fixture.cc)

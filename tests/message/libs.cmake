# Header preparation and message writing read the reader's settings; the
# reader's news-base fixture gives them.
set(TAVIK_TEST_LIBS tavik_message tavik_reader)
list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/reader/reader_fixture.cc)

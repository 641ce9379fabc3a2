set(TAVIK_TEST_LIBS tavik_reader)

set(TAVIK_TEST_LIBS tavik_mail)

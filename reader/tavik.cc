// tavik: the interactive news and mail reader.

#include "reader/reader_app.h"

int main(int argc, char** argv) { return tavik::tavikMain(argc, argv); }

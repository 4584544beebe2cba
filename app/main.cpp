// TALLYUP: brings the file counts on a web page up to date.

#include "app/program.h"

int main(int argc, char** argv) { return app::RunTallyupProgram(argc, argv); }

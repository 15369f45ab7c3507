#include <platform/framework.h>

#include "quendal_main.h"

// The one application object; the program never touches it.
CWinApp theApp(nullptr);

int main(int argc, char* argv[]) { return QuendalMain(argc, argv); }

#include <platform/framework.h>

#include "quendal_main.h"

// The one application object. The program never uses it, but it must exist:
// the framework's start-up call (AfxWinInit) records the module, the command
// line and the show state in it.
CWinApp theApp(nullptr);

int main(int argc, char* argv[]) { return QuendalMain(argc, argv); }

// kernel32 and oleaut32 declare every call the program makes.
#pragma once

#include <platform/system_types.h>

#!/usr/bin/env python3
"""Checks that a Windows build of the program names in its PE header the
oldest Windows it loads on: check_minimum_windows.py EXE pe32|pe32+. That is
the newest of the documented minimums of the functions it imports (and, for
pe32+, the first 64-bit Windows). An import missing from the table below
fails, so that a new one is looked up before it ships."""
import pathlib
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent.parent / "scripts/lib"))
from quendal_tools import pe  # noqa: E402

WINDOWS_2000 = (5, 0)
WINDOWS_XP = (5, 1)
WINDOWS_XP_X64 = (5, 2)  # the version of Windows Server 2003 too
WINDOWS_VISTA = (6, 0)
OLDEST_FOR_FORMAT = {"pe32": WINDOWS_2000, "pe32+": WINDOWS_XP_X64}

# The minimum supported client in each function's reference page. Some
# imports have none there: __C_specific_handler and RtlUnwindEx, which every
# 64-bit Windows exports for its exception tables, and the C runtime's, whose
# pages name no Windows version: msvcrt.dll is a system file that Windows
# 2000 already carries with these, and every 64-bit Windows with its 64-bit
# ones.
KERNEL32 = {
    "AddVectoredExceptionHandler": WINDOWS_XP,
    "CloseHandle": WINDOWS_2000,
    "CreateEventA": WINDOWS_XP,
    "CreateSemaphoreA": WINDOWS_XP,
    "DeleteCriticalSection": WINDOWS_XP,
    "DuplicateHandle": WINDOWS_2000,
    "EnterCriticalSection": WINDOWS_XP,
    "FreeLibrary": WINDOWS_XP,
    "GetCommandLineW": WINDOWS_2000,
    "GetCurrentProcess": WINDOWS_XP,
    "GetCurrentProcessId": WINDOWS_XP,
    "GetCurrentThread": WINDOWS_XP,
    "GetCurrentThreadId": WINDOWS_XP,
    "GetHandleInformation": WINDOWS_2000,
    "GetLastError": WINDOWS_XP,
    "GetLocalTime": WINDOWS_2000,
    "GetModuleHandleA": WINDOWS_XP,
    "GetModuleHandleW": WINDOWS_XP,
    "GetProcAddress": WINDOWS_XP,
    "GetProcessAffinityMask": WINDOWS_XP,
    "GetStartupInfoA": WINDOWS_XP,
    "GetSystemTimeAsFileTime": WINDOWS_2000,
    "GetThreadContext": WINDOWS_XP,
    "GetThreadPriority": WINDOWS_XP,
    "GetTickCount64": WINDOWS_VISTA,
    "InitializeCriticalSection": WINDOWS_XP,
    "IsDBCSLeadByteEx": WINDOWS_2000,
    "IsDebuggerPresent": WINDOWS_XP,
    "LeaveCriticalSection": WINDOWS_XP,
    "LoadLibraryA": WINDOWS_XP,
    "MultiByteToWideChar": WINDOWS_2000,
    "OpenProcess": WINDOWS_XP,
    "OutputDebugStringA": WINDOWS_XP,
    "RaiseException": WINDOWS_XP,
    "ReleaseSemaphore": WINDOWS_XP,
    "RemoveVectoredExceptionHandler": WINDOWS_XP,
    "ResetEvent": WINDOWS_XP,
    "ResumeThread": WINDOWS_XP,
    "RtlCaptureContext": WINDOWS_XP,
    "RtlLookupFunctionEntry": WINDOWS_XP,
    "RtlUnwindEx": WINDOWS_XP_X64,
    "RtlVirtualUnwind": WINDOWS_XP,
    "SetEvent": WINDOWS_XP,
    "SetLastError": WINDOWS_XP,
    "SetProcessAffinityMask": WINDOWS_XP,
    "SetThreadContext": WINDOWS_XP,
    "SetThreadPriority": WINDOWS_XP,
    "SetUnhandledExceptionFilter": WINDOWS_XP,
    "Sleep": WINDOWS_XP,
    "SuspendThread": WINDOWS_XP,
    "TlsAlloc": WINDOWS_XP,
    "TlsGetValue": WINDOWS_XP,
    "TlsSetValue": WINDOWS_XP,
    "TryEnterCriticalSection": WINDOWS_XP,
    "VirtualProtect": WINDOWS_XP,
    "VirtualQuery": WINDOWS_XP,
    "WaitForMultipleObjects": WINDOWS_XP,
    "WaitForSingleObject": WINDOWS_XP,
    "WideCharToMultiByte": WINDOWS_2000,
    "__C_specific_handler": WINDOWS_XP_X64,
}
MSVCRT = dict.fromkeys([
    "___lc_codepage_func", "___mb_cur_max_func", "__getmainargs", "__initenv", "__iob_func",
    "__mb_cur_max", "__p__acmdln", "__p__commode", "__p__fmode", "__set_app_type",
    "__setusermatherr", "_acmdln", "_amsg_exit", "_beginthreadex", "_cexit", "_commode",
    "_endthreadex", "_errno", "_fmode", "_initterm", "_iob", "_lock", "_onexit", "_setjmp",
    "_setjmp3", "_strdup", "_ultoa", "_unlock", "abort", "atoi", "calloc", "exit", "fflush",
    "fprintf", "fputc", "fputs", "free", "fwrite", "isspace", "localeconv", "longjmp",
    "malloc", "memcpy", "memmove", "memset", "printf", "putchar", "realloc", "setlocale",
    "signal", "strchr", "strcmp", "strerror", "strlen", "strncmp", "toupper", "vfprintf",
    "wcslen"], WINDOWS_2000)
OLEAUT32 = {"SystemTimeToVariantTime": WINDOWS_2000, "VariantTimeToSystemTime": WINDOWS_2000}
MINIMUMS = {"kernel32.dll": KERNEL32, "msvcrt.dll": MSVCRT, "oleaut32.dll": OLEAUT32}


def imported_functions(dump):
    """(dll, function) for each import, from objdump's import tables."""
    functions = []
    for block in re.split(r"^\tDLL Name: ", dump, flags=re.M)[1:]:
        dll, _, entries = block.partition("\n")
        for line in entries.split("\n")[1:]:  # the column heading first
            if not line.strip():
                break
            fields = line.split()
            if len(fields) != 3:
                sys.exit(f"unreadable import of {dll}: {line.strip()}")
            functions.append((dll.lower(), fields[2]))
    return functions


exe, kind = sys.argv[1], sys.argv[2]
dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True,
                      text=True, check=True).stdout
imports = imported_functions(dump)
if not imports:
    sys.exit("no imports found")
unknown = [f"{dll} {name}" for dll, name in imports if name not in MINIMUMS.get(dll, {})]
if unknown:
    sys.exit("imports without a minimum Windows in the table: " + ", ".join(unknown))

needed = OLDEST_FOR_FORMAT[kind]
for dll, name in imports:
    needed = max(needed, MINIMUMS[dll][name])
newest = sorted(name for dll, name in imports if MINIMUMS[dll][name] == needed)
print(f"{exe}: {len(imports)} imports need {pe.windows_name(needed)}: "
      f"{', '.join(newest) if newest else 'the format'}")

header = pe.header(pathlib.Path(exe).read_bytes(), exe)
problems = []
for field, found in [("OSystemVersion", header.os_version),
                     ("SubsystemVersion", header.subsystem_version)]:
    if found != needed:
        problems.append(f"{field} is {pe.windows_name(found)}, not {pe.windows_name(needed)}")
if problems:
    sys.exit("; ".join(problems))

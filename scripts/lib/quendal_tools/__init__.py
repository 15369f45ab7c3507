"""The file formats and release rules that Quendal's tooling shares.

scripts/lib/tools is the one entry that the scripts and CMake run: tools
COMMAND takes a module's entry by the command's name (notices, make-zip,
release-names, ...). The two that a person runs, scripts/verify-release and
scripts/check-source-tarball, are thin entries of their own. Each starts
with the interpreter that BUILDINFO names and imports the package from
beside itself, without writing bytecode into the tree.

An entry that reads sys.argv takes the text that a wrong command line
prints (the module's USAGE); the others take the arguments after the
command.

Standard library only.
"""

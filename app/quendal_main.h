#pragma once

// The whole run of the program: starts the framework, reads the clock once,
// writes the answer for the command line and returns the exit code.
// Upper-cases argv[1] in place.
int QuendalMain(int argc, char* argv[]);

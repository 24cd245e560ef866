// The process: its command line, its standard input and output, its endings and its exit.
//
// On every host out writes standard output in text mode where the host has one (Windows: "\n"
// becomes CR LF), and exit keeps the low 8 bits of the status, as MS-DOS does with the
// ERRORLEVEL. Owner: the process itself; the endings' registry (host/system.h) holds what a run
// owns when it is stopped from outside. Calling sequence: arguments and start first, once; then
// out, error_out and read_key as the run needs; exit last. Error handling: a failed write is
// ignored (the status still tells the run's outcome), and read_key gives -1.
#pragma once

#include <string_view>

namespace host {

// The words of the command line in the program's bytes: on Windows from the UTF-16 command line
// as UTF-8, so that names outside the ANSI code page arrive whole; elsewhere as they came.
void arguments(int& argc, char**& argv);
// Prepares the process for a run: a closed standard output never stops it, and the endings of a
// run from outside (SIGINT, SIGTERM and SIGHUP; the console's Ctrl-C, Ctrl-Break and close on
// Windows; Ctrl-C and Ctrl-Break on MS-DOS) end it with status 1, the console restored and the
// temporary file removed.
void start();
// Standard output, in text mode; a failed write is ignored.
void out(std::string_view text);
// Standard error, likewise (on MS-DOS the console, as its handle 2 is).
void error_out(std::string_view text);
// One key without echo from the console, or one byte of redirected input; Enter reads as 0x0D.
// End of input or a read failure gives -1.
int read_key();
// Ends the program with the low 8 bits of status.
[[noreturn]] void exit(int status);

}  // namespace host

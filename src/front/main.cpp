// The program's entry: reads the command line, runs, and exits with the run's status.
#include "front/library_runs.h"
#include "front/list.h"
#include "front/runs.h"
#include "front/usage.h"
#include "host/process.h"
#include "text/print.h"

int main(int argc, char** argv)
{
    using namespace vordant;
    host::start();
    host::arguments(argc, argv);
    const start kind = classify(argc, argv);
    switch (kind) {
    case start::help:
        print_help();
        host::exit(0);
    case start::misuse:
        host::error_out(misuse_of(argc, argv) + "\n");
        host::exit(1);
    case start::version:
        print_version();
        host::exit(0);
    case start::usage:
        print_usage(true);
        host::exit(1);
    case start::run:
        break;
    default: {
        // A long option with a set file: third after a second word of the option's own.
        const bool second =
            kind == start::list_json || kind == start::extract_entries || kind == start::remove_entries;
        const int at = second ? 3 : 2;
        const std::string setpath = complete_setpath(argv[at]);
        const int count = argc - at - 1;
        const char* const* words = argv + at + 1;
        if (kind == start::list || kind == start::list_json) host::exit(run_list(setpath, second));
        if (kind == start::add) host::exit(run_add(setpath, count, words));
        if (kind == start::remove || kind == start::remove_entries)
            host::exit(run_delete(setpath, count, words, second));
        host::exit(run_extract(setpath, count, words, second));
    }
    }
    const command_line cl = read_command_line(argc, argv);
    print_banner(run_rows(cl.verbose));
    host::exit(dispatch(cl));
}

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
    const asked a = classify(argc, argv);
    switch (a.kind) {
    case run_kind::help:
        print_help();
        host::exit(0);
    case run_kind::misuse:
        host::error_out(misuse_of(argc, argv) + "\n");
        host::exit(1);
    case run_kind::version:
        print_version();
        host::exit(0);
    case run_kind::usage:
        print_usage(true);
        host::exit(1);
    case run_kind::switches:
        break;
    default: {
        // A long option with a set file: third after a second word of the option's own.
        const int at = a.as_json || a.by_index ? 3 : 2;
        const std::string setpath = complete_setpath(argv[at]);
        const int count = argc - at - 1;
        const char* const* words = argv + at + 1;
        if (a.kind == run_kind::list) host::exit(run_list(setpath, a.as_json));
        if (a.kind == run_kind::add) host::exit(run_add(setpath, count, words));
        if (a.kind == run_kind::remove) host::exit(run_delete(setpath, count, words, a.by_index));
        host::exit(run_extract(setpath, count, words, a.by_index));
    }
    }
    const command_line cl = read_command_line(argc, argv);
    print_banner(run_rows(cl.verbose));
    host::exit(dispatch(cl));
}

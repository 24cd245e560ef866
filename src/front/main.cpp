// The program's entry: reads the command line, runs, and exits with the run's status.
#include "front/runs.h"
#include "host/host.h"
#include "text/print.h"

int main(int argc, char** argv)
{
    using namespace vordant;
    host::start();
    host::arguments(argc, argv);
    switch (classify(argc, argv)) {
    case start::help:
        print_help();
        host::exit(0);
    case start::misuse:
        host::error_out(misuse_of(argc, argv) + "\n");
        host::exit(1);
    case start::version:
        print_version();
        host::exit(0);
    case start::list:
        host::exit(run_list(complete_setpath(argv[2])));
    case start::extract:
        host::exit(run_extract(complete_setpath(argv[2]), argc - 3, argv + 3));
    case start::add:
        host::exit(run_add(complete_setpath(argv[2]), argc - 3, argv + 3));
    case start::remove:
        host::exit(run_delete(complete_setpath(argv[2]), argc - 3, argv + 3));
    case start::usage:
        print_usage(true);
        host::exit(1);
    case start::run:
        break;
    }
    const command_line cl = read_command_line(argc, argv);
    print_banner(run_rows(cl.verbose));
    host::exit(dispatch(cl));
}

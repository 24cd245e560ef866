/* A program built against the installed header and library: lists a set file, a line an entry
 * (index, short name, drvsize, and the manager's version word), then updates a copy of it for
 * Release 2.01. Usage: installed SETFILE COPY */
#include <stdio.h>

#include <vordant.h>

int main(int argc, char** argv)
{
    vordant_set* h = NULL;
    vordant_entry e;
    int i, status;
    if (argc != 3) return 2;
    if (vordant_open(argv[1], &h) != VORDANT_OK) {
        fputs(vordant_error_line(h), stderr);
        vordant_close(h);
        return 1;
    }
    for (i = 0; i < vordant_entry_count(h); ++i) {
        if (vordant_get_entry(h, i, &e) != VORDANT_OK) return 1;
        printf("%d %s %u %04x\n", (int)e.index, e.short_name, (unsigned)e.drvsize, (unsigned)e.version);
    }
    vordant_close(h);
    if (vordant_open(argv[2], &h) != VORDANT_OK) return 1;
    status = vordant_update(h, VORDANT_RELEASE_2_01);
    fputs(vordant_error_line(h), stderr);
    vordant_close(h);
    return status == VORDANT_OK || status == VORDANT_UNCHANGED ? 0 : 1;
}
